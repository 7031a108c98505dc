#pragma once

#include "CredentialStore.h"

#include <QTest>

// What every credential store does, the keychain's and the one that stands in for it in tests:
// a secret read back as written, gone once forgotten, and forgetting a missing one succeeds.
inline void check_store_round_trip(CredentialStore& store) {
    QCOMPARE(store.read("absent").outcome, CredentialStore::Outcome::Missing);
    const QByteArray secret("\x00\x01 binary \xff", 12);
    QCOMPARE(store.write("key", secret).outcome, CredentialStore::Outcome::Done);
    const CredentialStore::Answer read = store.read("key");
    QCOMPARE(read.outcome, CredentialStore::Outcome::Done);
    QCOMPARE(read.value, secret);
    QCOMPARE(store.forget("key").outcome, CredentialStore::Outcome::Done);
    QCOMPARE(store.read("key").outcome, CredentialStore::Outcome::Missing);
    QCOMPARE(store.forget("key").outcome, CredentialStore::Outcome::Done);
}
