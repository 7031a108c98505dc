#pragma once

#include <QByteArray>
#include <QString>

// Passwords as salted slow hashes: PBKDF2-HMAC-SHA256 with a random 16-byte salt. New hashes take
// the hasher's rounds; a stored hash is checked with the rounds stored beside it, so hashes made
// with other rounds keep working.
class PasswordHasher {
public:
    static constexpr int standard_rounds = 600000;

    struct Hash {
        QByteArray salt;
        QByteArray digest;
        int iterations = standard_rounds;
    };

    // rounds must be positive.
    explicit PasswordHasher(int rounds = standard_rounds);

    // Throws std::runtime_error when the random source or the hash fails.
    Hash hash(const QString& password) const;
    // Compares in constant time; false for any failure.
    static bool verify(const QString& password, const Hash& stored);
    // False, after as much work as verify() with a hash of this hasher: for an address without an
    // account, so that the time taken does not tell whether it has one.
    bool verify_unknown(const QString& password) const;
    // A random text of the given length from letters, digits and "-_" (from the secure source).
    static QString random_token(int length);

private:
    static QByteArray derive(const QString& password, const QByteArray& salt, int rounds);

    int rounds_;
};
