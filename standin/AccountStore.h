#pragma once

#include "PasswordHasher.h"

#include <QString>

#include <mutex>
#include <optional>

// The stand-in's accounts and one-time links in a SQLite file (Qt SQL), readable by its owner only.
// Safe to call from the server's threads: each call opens its own connection, one call at a time,
// and a call that writes several rows writes all or none. Every statement is parameterised. Link
// tokens are kept only as hashes. Failures of the database throw std::runtime_error.
class AccountStore {
public:
    struct Account {
        QString email;
        PasswordHasher::Hash password;
        bool verified = false;
    };
    enum class LinkKind { Verify, Reset };

    // Creates the file and its tables when missing; makes the file private to its owner. Throws
    // std::runtime_error when the file or one of its journals is a symbolic link.
    explicit AccountStore(const QString& database_file);

    // True when the store holds no account yet.
    bool is_empty() const;
    std::optional<Account> find(const QString& email) const;
    // False when the address is taken.
    bool create(const Account& account, const QString& device_address);
    // The account with a new verification link token, valid for the given seconds; none when the
    // address is taken.
    std::optional<QString> create_with_verify_link(const Account& account,
                                                   const QString& device_address,
                                                   int valid_seconds);

    // A new single-use link token for the address, valid for the given seconds.
    QString issue_link(const QString& email, LinkKind kind, int valid_seconds);
    // The address of a valid token of that kind, left in place; none otherwise.
    std::optional<QString> peek_link(const QString& token, LinkKind kind) const;
    // Uses up a valid verification token and marks its address verified; the address, or none
    // for a token that is not valid.
    std::optional<QString> verify(const QString& token);
    // Uses up a valid reset token, sets the password of its address and revokes every other reset
    // link of that address; the address, or none for a token that is not valid.
    std::optional<QString> reset_password(const QString& token,
                                          const PasswordHasher::Hash& password);

private:
    const QString database_file_;
    mutable std::mutex mutex_;
};
