#pragma once

#include "PasswordHasher.h"

#include <QString>

#include <mutex>
#include <optional>

// The stand-in's accounts and one-time links in a SQLite file (Qt SQL). Safe to call from the
// server's threads: each call opens its own connection, one call at a time. Every statement is
// parameterised. Failures of the database throw std::runtime_error.
class AccountStore {
public:
    struct Account {
        QString email;
        PasswordHasher::Hash password;
        bool verified = false;
    };
    enum class LinkKind { Verify, Reset };

    // Creates the file and its tables when missing.
    explicit AccountStore(const QString& database_file);

    // True when the store holds no account yet.
    bool is_empty() const;
    std::optional<Account> find(const QString& email) const;
    // False when the address is taken.
    bool create(const Account& account, const QString& device_address);
    void set_verified(const QString& email);
    void set_password(const QString& email, const PasswordHasher::Hash& password);

    // A new single-use link token for the address, valid for the given seconds.
    QString issue_link(const QString& email, LinkKind kind, int valid_seconds);
    // The address of a valid token of that kind, which is used up; none otherwise.
    std::optional<QString> redeem_link(const QString& token, LinkKind kind);
    // The address of a valid token of that kind, left in place; none otherwise.
    std::optional<QString> peek_link(const QString& token, LinkKind kind) const;

private:
    const QString database_file_;
    mutable std::mutex mutex_;
};
