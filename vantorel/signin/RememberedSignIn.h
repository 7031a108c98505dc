#pragma once

#include "CredentialStore.h"

#include <QString>

#include <memory>
#include <optional>

// The remembered e-mail and password in the "Kestova"/"SecureLogin" settings store. Values are
// sealed with AES-256-GCM under a per-user key kept in the credential store, so the settings
// file alone never reveals them, and each with its setting's name as associated data, so a
// value moved to the other setting opens to nothing. Values in the older forms (plain Base64,
// sealed without the name) are still read, and rewritten in the current form (or removed) as
// soon as they are found; an e-mail value in an older form that is no valid e-mail address is
// taken, with its password, for a swapped pair and removed.
class RememberedSignIn {
public:
    struct Credentials {
        QString email;
        QString password;
    };

    explicit RememberedSignIn(std::shared_ptr<CredentialStore> store);

    // The sealed text of data for the named setting; no value when the key cannot be read or
    // made.
    std::optional<QString> seal(const QString& setting, const QString& data) const;
    // The text of the named setting's stored value in any form; the empty text for anything
    // unreadable, and for a value sealed for another setting.
    QString open(const QString& setting, const QString& stored) const;

    // The remembered values when remember is set and both open to non-empty texts.
    std::optional<Credentials> load() const;
    // Seals and stores both values with remember set, or removes all three keys when
    // remembering is off or the values cannot be sealed.
    void save(bool remember, const Credentials& credentials) const;

    // Whether the value is in the current form, sealed with its setting's name.
    static bool is_sealed(const QString& stored);

private:
    QString open_sealed(const QString& base64, const QByteArray& associated) const;
    std::optional<QByteArray> key(bool create) const;
    void forget_all() const;

    std::shared_ptr<CredentialStore> store_;
};
