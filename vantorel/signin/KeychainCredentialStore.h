#pragma once

#include "CredentialStore.h"

#include <chrono>

namespace QKeychain {
class Job;
}

// Secrets in the platform keychain through QtKeychain (Secret Service on Linux), never in a
// plain-text fallback. Each call waits for its job in a local event loop, bounded in time.
class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(
        const QString& service, std::chrono::milliseconds time_limit = std::chrono::seconds(10));

    Answer read(const QString& key) override;
    Answer write(const QString& key, const QByteArray& secret) override;
    Answer forget(const QString& key) override;

private:
    // Runs the job to its end; false when the time limit passed first.
    bool run(QKeychain::Job& job) const;
    Answer outcome_of(const QKeychain::Job& job, bool finished) const;

    const QString service_;
    const std::chrono::milliseconds time_limit_;
};
