/*
 * Keeps secrets in a hash by key and answers like the keychain store: a missing key reads as
 * Missing, and forgetting an absent key is Done. While marked unavailable, every call returns
 * Failed before touching the hash.
 */
#include "MemoryCredentialStore.h"

CredentialStore::Answer MemoryCredentialStore::read(const QString& key) {
    if (!available_)
        return unavailable();
    const auto found = secrets_.constFind(key);
    if (found == secrets_.constEnd())
        return {Outcome::Missing, {}, {}};
    return {Outcome::Done, *found, {}};
}

CredentialStore::Answer MemoryCredentialStore::write(const QString& key, const QByteArray& secret) {
    if (!available_)
        return unavailable();
    secrets_.insert(key, secret);
    return {Outcome::Done, {}, {}};
}

CredentialStore::Answer MemoryCredentialStore::forget(const QString& key) {
    if (!available_)
        return unavailable();
    secrets_.remove(key);
    return {Outcome::Done, {}, {}};
}

CredentialStore::Answer MemoryCredentialStore::unavailable() const {
    return {Outcome::Failed, {}, QStringLiteral("The credential store is unavailable")};
}
