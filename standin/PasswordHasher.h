#pragma once

#include <QByteArray>
#include <QString>

// Passwords as salted slow hashes: PBKDF2-HMAC-SHA256 with a random 16-byte salt.
class PasswordHasher {
public:
    static constexpr int iterations = 600000;

    struct Hash {
        QByteArray salt;
        QByteArray digest;
        int iterations = PasswordHasher::iterations;
    };

    // Throws std::runtime_error when the random source or the hash fails.
    static Hash hash(const QString& password);
    // Compares in constant time; false for any failure.
    static bool verify(const QString& password, const Hash& stored);
    // False, after as much work as verify() with a stored hash: for an address without an
    // account, so that the time taken does not tell whether it has one.
    static bool verify_unknown(const QString& password);
    // A random text of the given length from letters, digits and "-_" (from the secure source).
    static QString random_token(int length);

private:
    static QByteArray derive(const QString& password, const QByteArray& salt, int rounds);
};
