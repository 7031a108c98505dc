#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Secrets of the current user kept in protected storage, by key. Every call finishes before
// it returns and reports failure in its answer; nothing is thrown.
class CredentialStore {
public:
    enum class Outcome { Done, Missing, Failed };
    struct Answer {
        Outcome outcome = Outcome::Failed;
        QByteArray value; // the secret read, for a Done read
        QString error;    // why it failed, for Failed
    };

    virtual ~CredentialStore() = default;
    virtual Answer read(const QString& key) = 0;
    virtual Answer write(const QString& key, const QByteArray& secret) = 0;
    // Done also when there was nothing to forget.
    virtual Answer forget(const QString& key) = 0;

    // The platform's store (Secret Service on Linux).
    static std::shared_ptr<CredentialStore> platform();
};
