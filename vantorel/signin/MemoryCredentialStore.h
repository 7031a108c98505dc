#pragma once

#include "CredentialStore.h"

#include <QHash>

// Keeps secrets in memory only; can play an unavailable store. For tests.
class MemoryCredentialStore : public CredentialStore {
public:
    Answer read(const QString& key) override;
    Answer write(const QString& key, const QByteArray& secret) override;
    Answer forget(const QString& key) override;

    // While unavailable every call fails and nothing changes.
    void set_available(bool available) { available_ = available; }
    const QHash<QString, QByteArray>& secrets() const { return secrets_; }

private:
    Answer unavailable() const;

    QHash<QString, QByteArray> secrets_;
    bool available_ = true;
};
