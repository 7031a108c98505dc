#include "PasswordHasher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {

constexpr int salt_size = 16;
constexpr int digest_size = 32;

// OpenSSL frees a thread's own state (its error queue, its random generator) as the thread ends.
// The pool's threads are detached: one may still be ending when the process ends, after OpenSSL's
// cleanup at exit, and its state is then lost. Each use frees it at once instead.
class ThreadStateRelease {
public:
    ThreadStateRelease() = default;
    ThreadStateRelease(const ThreadStateRelease&) = delete;
    ThreadStateRelease& operator=(const ThreadStateRelease&) = delete;
    ~ThreadStateRelease() { OPENSSL_thread_stop(); }
};

QByteArray secure_random_bytes(int size) {
    const ThreadStateRelease release;
    QByteArray bytes(size, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), size) != 1)
        throw std::runtime_error("The secure random source failed");
    return bytes;
}

} // namespace

PasswordHasher::PasswordHasher(int rounds)
    : rounds_(rounds) {}

PasswordHasher::Hash PasswordHasher::hash(const QString& password) const {
    Hash made;
    made.salt = secure_random_bytes(salt_size);
    made.iterations = rounds_;
    made.digest = derive(password, made.salt, made.iterations);
    return made;
}

bool PasswordHasher::verify(const QString& password, const Hash& stored) {
    if (stored.digest.size() != digest_size || stored.iterations < 1)
        return false;
    try {
        const QByteArray digest = derive(password, stored.salt, stored.iterations);
        return CRYPTO_memcmp(digest.constData(), stored.digest.constData(), digest_size) == 0;
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool PasswordHasher::verify_unknown(const QString& password) const {
    // No password derives to all zeros in practice; verify() is called so that every step of it
    // is taken.
    const Hash nothing{QByteArray(salt_size, '\0'), QByteArray(digest_size, '\0'), rounds_};
    verify(password, nothing);
    return false;
}

QString PasswordHasher::random_token(int length) {
    return QString::fromLatin1(
        secure_random_bytes(length)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
            .left(length));
}

QByteArray PasswordHasher::derive(const QString& password, const QByteArray& salt, int rounds) {
    const ThreadStateRelease release;
    const QByteArray secret = password.toUtf8();
    QByteArray digest(digest_size, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), rounds, EVP_sha256(), digest_size,
                          reinterpret_cast<unsigned char*>(digest.data())) != 1)
        throw std::runtime_error("The password hash failed");
    return digest;
}
