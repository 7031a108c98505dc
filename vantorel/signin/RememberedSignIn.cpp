/*
 * Seals and opens the remembered e-mail and password and keeps them in the settings store. seal()
 * and open_sealed() fetch the 32-byte key through key(), which makes and stores a key only when
 * sealing. The bytes go through AES-256-GCM with the setting's name as associated data and are
 * stored as a prefix plus Base64. load() reads all three settings, opens both values, drops a
 * suspect older pair and rewrites older forms through save(). save() and forget_all() each open
 * their own settings object.
 */
#include "RememberedSignIn.h"

#include "PasswordRules.h"

#include <QSettings>
#include <QStringDecoder>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

// The three settings keys; forget_all() removes exactly these.
const QString email_setting = QStringLiteral("encrypted_email");
const QString password_setting = QStringLiteral("encrypted_password");
const QString remember_setting = QStringLiteral("remember");
// ':' is outside the Base64 alphabet, so a sealed value never reads as plain Base64. A named
// value is sealed with its setting's name as associated data and opens under no other name;
// an unnamed one, sealed alone, still opens, so a setting stored in that form is kept.
const QString named_prefix = QStringLiteral("gcm2:");
const QString unnamed_prefix = QStringLiteral("gcm1:");
const QString sign_in_key_name = QStringLiteral("remembered-sign-in-key");
// AES-256 takes a 32-byte key; key() rejects a stored value of any other length.
constexpr int sign_in_key_size = 32;
// A 12-byte nonce and a 16-byte tag, so a sealed blob is always 28 bytes longer than its plain
// text.
constexpr int gcm_nonce_size = 12;
constexpr int gcm_tag_size = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::unique_ptr<QSettings> remembered_settings() {
    return std::make_unique<QSettings>(QStringLiteral("Kestova"), QStringLiteral("SecureLogin"));
}

// Returns nonce, ciphertext and tag joined in that order, with a fresh random nonce on each call.
// Example: a 5-byte e-mail seals to 12 + 5 + 16 = 33 bytes, which Base64 turns into 44 characters
// after the prefix. Returns no value when the random bytes or any cipher step fail.
std::optional<QByteArray> gcm_seal(const QByteArray& key, const QByteArray& plain,
                                   const QByteArray& associated) {
    QByteArray nonce(gcm_nonce_size, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), gcm_nonce_size) != 1)
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray cipher(plain.size(), '\0');
    QByteArray tag(gcm_tag_size, '\0');
    int written = 0;
    int final_written = 0;
    // The associated data goes in through an update with no output buffer, before the plain text.
    // GCM writes nothing in the final step, so cipher keeps its plain.size() length.
    const bool sealed =
        context &&
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
        EVP_EncryptUpdate(context.get(), nullptr, &written,
                          reinterpret_cast<const unsigned char*>(associated.constData()),
                          int(associated.size())) == 1 &&
        EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(cipher.data()), &written,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          int(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(cipher.data()),
                            &final_written) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, gcm_tag_size, tag.data()) == 1;
    if (!sealed)
        return std::nullopt;
    return nonce + cipher + tag;
}

// Splits a blob made by gcm_seal back into nonce, ciphertext and tag. Anything shorter than 28
// bytes cannot hold both nonce and tag and is rejected before first() and last() are called.
std::optional<QByteArray> gcm_open(const QByteArray& key, const QByteArray& sealed,
                                   const QByteArray& associated) {
    if (sealed.size() < gcm_nonce_size + gcm_tag_size)
        return std::nullopt;
    const QByteArray nonce = sealed.first(gcm_nonce_size);
    const QByteArray cipher =
        sealed.mid(gcm_nonce_size, sealed.size() - gcm_nonce_size - gcm_tag_size);
    QByteArray tag = sealed.last(gcm_tag_size);
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray plain(cipher.size(), '\0');
    int written = 0;
    int final_written = 0;
    // The tag must be set before the final step. That step fails when the tag does not match the
    // key, the ciphertext or the associated data, so a value sealed under another setting's name
    // yields no value.
    const bool opened =
        context &&
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
        EVP_DecryptUpdate(context.get(), nullptr, &written,
                          reinterpret_cast<const unsigned char*>(associated.constData()),
                          int(associated.size())) == 1 &&
        EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                          reinterpret_cast<const unsigned char*>(cipher.constData()),
                          int(cipher.size())) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, gcm_tag_size, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()),
                            &final_written) == 1;
    if (!opened)
        return std::nullopt;
    return plain;
}

// The empty text for bytes that are not valid UTF-8.
QString strict_utf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    // The decoder still produces replacement characters for invalid bytes, so the error flag, not
    // the text, decides the result.
    return decoder.hasError() ? QString() : text;
}

// Reads the oldest form, Base64 of UTF-8 text. Strict decoding rejects characters outside the
// alphabet, and the length check rejects unpadded input: a 4-character value can pass, a
// 6-character one cannot. Any rejection gives the empty text.
QString open_plain_base64(const QString& stored) {
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || stored.size() % 4 != 0)
        return {};
    return strict_utf8(*decoded);
}

} // namespace

RememberedSignIn::RememberedSignIn(std::shared_ptr<CredentialStore> store)
    : store_(std::move(store)) {}

bool RememberedSignIn::is_sealed(const QString& stored) {
    // Only the named prefix counts, so a value in the unnamed form is still an older form and
    // load() rewrites it.
    return stored.startsWith(named_prefix);
}

std::optional<QString> RememberedSignIn::seal(const QString& setting, const QString& data) const {
    // Sealing may create the key when the store holds none.
    const auto sign_in_key = key(true);
    if (!sign_in_key)
        return std::nullopt;
    const auto sealed = gcm_seal(*sign_in_key, data.toUtf8(), setting.toUtf8());
    if (!sealed)
        return std::nullopt;
    return named_prefix + QString::fromLatin1(sealed->toBase64());
}

QString RememberedSignIn::open(const QString& setting, const QString& stored) const {
    // Prefixes are tried newest first, and text with neither prefix is taken as plain Base64. The
    // unnamed form is opened with empty associated data, matching how it was sealed.
    if (stored.startsWith(named_prefix))
        return open_sealed(stored.mid(named_prefix.size()), setting.toUtf8());
    if (stored.startsWith(unnamed_prefix))
        return open_sealed(stored.mid(unnamed_prefix.size()), QByteArray());
    return open_plain_base64(stored);
}

QString RememberedSignIn::open_sealed(const QString& base64, const QByteArray& associated) const {
    // Opening never creates a key. With no stored key, nothing sealed can open, and the empty text
    // is returned.
    const auto sign_in_key = key(false);
    if (!sign_in_key)
        return {};
    const auto sealed =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!sealed)
        return {};
    const auto plain = gcm_open(*sign_in_key, *sealed, associated);
    return plain ? strict_utf8(*plain) : QString();
}

std::optional<RememberedSignIn::Credentials> RememberedSignIn::load() const {
    QString stored_email;
    QString stored_password;
    bool remember = false;
    {
        // This settings object is destroyed before save() or forget_all() create their own, so
        // only one is alive at a time.
        const auto settings = remembered_settings();
        stored_email = settings->value(email_setting, QString()).toString();
        stored_password = settings->value(password_setting, QString()).toString();
        remember = settings->value(remember_setting, false).toBool();
    }
    // A cleared remember flag or a missing value means nothing is offered, and nothing is removed
    // here.
    if (!remember || stored_email.isEmpty() || stored_password.isEmpty())
        return std::nullopt;
    Credentials credentials{open(email_setting, stored_email),
                            open(password_setting, stored_password)};
    // A value that fails to open (wrong key, altered bytes, another setting's name, bad UTF-8)
    // ends the load with nothing and leaves the settings as they are.
    if (credentials.email.isEmpty() || credentials.password.isEmpty())
        return std::nullopt;
    // An older form carries no setting's name, so a pair stored swapped opens as well; its
    // password must never be shown as the e-mail address, nor sealed again as one.
    if (!is_sealed(stored_email) && !PasswordRules::email_has_valid_format(credentials.email)) {
        forget_all();
        return std::nullopt;
    }
    // Older forms are replaced at once: plain text must not stay readable on disk, and values
    // without their names could be swapped.
    if (!is_sealed(stored_email) || !is_sealed(stored_password))
        save(true, credentials);
    // When resealing fails, save() has already removed all three settings, yet the opened values
    // are still returned for this run.
    return credentials;
}

void RememberedSignIn::save(bool remember, const Credentials& credentials) const {
    // Turning remembering off clears any stored pair instead of leaving the last one in place.
    if (!remember)
        return forget_all();
    const auto email = seal(email_setting, credentials.email);
    const auto password = seal(password_setting, credentials.password);
    // Nothing is written unless both values seal, so the settings never hold one new value beside
    // an old one.
    if (!email || !password)
        return forget_all();
    const auto settings = remembered_settings();
    settings->setValue(email_setting, *email);
    settings->setValue(password_setting, *password);
    settings->setValue(remember_setting, true);
}

void RememberedSignIn::forget_all() const {
    const auto settings = remembered_settings();
    settings->remove(email_setting);
    settings->remove(password_setting);
    settings->remove(remember_setting);
}

// Returns a stored key of the right length. Otherwise, when create is set and the store answered
// Done or Missing, it makes 32 random bytes and stores them before returning them; a stored value
// of the wrong length is replaced this way. Example: on the first save the read answers Missing,
// so a fresh key is written and used, and a later open() finds it.
std::optional<QByteArray> RememberedSignIn::key(bool create) const {
    const CredentialStore::Answer found = store_->read(sign_in_key_name);
    if (found.outcome == CredentialStore::Outcome::Done && found.value.size() == sign_in_key_size)
        return found.value;
    // A failed store is not asked to make a new key: that could replace one it still holds.
    if (!create || found.outcome == CredentialStore::Outcome::Failed)
        return std::nullopt;
    QByteArray fresh(sign_in_key_size, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.data()), sign_in_key_size) != 1)
        return std::nullopt;
    // The key is returned only after the store accepted it, so nothing is sealed under a key that
    // could not be read back.
    if (store_->write(sign_in_key_name, fresh).outcome != CredentialStore::Outcome::Done)
        return std::nullopt;
    return fresh;
}
