#pragma once

#include "CredentialStore.h"

#include <QString>

#include <memory>
#include <optional>

// The remembered e-mail and password in the "Kestova"/"SecureLogin" settings store. Values are
// sealed with AES-256-GCM under a per-user key kept in the credential store, so the settings
// file alone never reveals them. Values in the old plain Base64 form are still read, and
// rewritten sealed (or removed) as soon as they are found.
class RememberedSignIn {
public:
    struct Credentials {
        QString email;
        QString password;
    };

    explicit RememberedSignIn(std::shared_ptr<CredentialStore> store);

    // The sealed text of data; no value when the key cannot be read or made.
    std::optional<QString> seal(const QString& data) const;
    // The text of a sealed or plain Base64 value; the empty text for anything unreadable.
    QString open(const QString& stored) const;

    // The remembered values when remember is set and both open to non-empty texts.
    std::optional<Credentials> load() const;
    // Seals and stores both values with remember set, or removes all three keys when
    // remembering is off or the values cannot be sealed.
    void save(bool remember, const Credentials& credentials) const;

    static bool is_sealed(const QString& stored);

private:
    std::optional<QByteArray> key(bool create) const;
    void forget_all() const;

    std::shared_ptr<CredentialStore> store_;
};
