/*
 * Tests remembered sign-in. After a successful sign-in with "Remember me" ticked, the e-mail and
 * password reach QSettings only in sealed form, under a key kept in the MemoryCredentialStore, and
 * the next SecureLoginDialog fills them back in. Before each test, init clears the settings scope
 * and makes a fresh store, so every test starts with no key and no saved values. The other tests
 * cover previous forms: plain Base64 values and values sealed without their setting's name. These
 * are resealed, or removed when protected storage is unavailable or the pair is stored swapped.
 * Unreadable values fill nothing and create no key.
 */
#include "MemoryCredentialStore.h"
#include "RememberedSignIn.h"
#include "SecureLoginDialog.h"
#include "StoreRoundTrip.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include <memory>

namespace {

// Each call opens a new QSettings on the same organization and application, so the tests and the
// dialog read and write one shared scope.
std::unique_ptr<QSettings> remembered_store() {
    return std::make_unique<QSettings>(QStringLiteral("Kestova"), QStringLiteral("SecureLogin"));
}

// Writes the previous plain form: Base64 of the UTF-8 text. The remember key is written only when
// a valid value is passed, so a row can leave it absent.
void store_plain(const QString& email, const QString& password, const QVariant& remember) {
    const auto settings = remembered_store();
    settings->setValue("encrypted_email", QString::fromLatin1(email.toUtf8().toBase64()));
    settings->setValue("encrypted_password", QString::fromLatin1(password.toUtf8().toBase64()));
    if (remember.isValid())
        settings->setValue("remember", remember);
}

QString stored(const char* key) {
    return remembered_store()->value(key).toString();
}

// Whether the settings file holds the text anywhere, in any form QSettings may write it.
bool settings_file_contains(const QString& text) {
    const auto settings = remembered_store();
    // The sync comes first, so writes still pending in any QSettings reach the file before its
    // bytes are read.
    settings->sync();
    QFile file(settings->fileName());
    // When the file cannot be opened, the function reports the text as absent.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    // The Base64 form is searched as well because the previous plain form stored exactly that.
    return content.contains(text.toUtf8()) || content.contains(text.toUtf8().toBase64());
}

// The base URL shared by the later tests. Those tests never reach the network, because sign_in
// calls the reply handler directly.
const QString base = QStringLiteral("https://b.test/");

// Fills the login page as a user would, then hands the dialog a bare success reply, so the
// remember logic runs without any server.
void sign_in(SecureLoginDialog& dialog, const QString& email, const QString& password,
             bool remember) {
    dialog.email_input->setText(email);
    dialog.password_input->setText(password);
    dialog.remember_checkbox->setChecked(remember);
    dialog.handle_secure_login_response({{"success", true}});
}

} // namespace

class TestRememberedSignIn : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test. Clearing both the settings and the store keeps keys and sealed
    // values from leaking between tests.
    void init() {
        remembered_store()->clear();
        store = std::make_shared<MemoryCredentialStore>();
    }

    // The store these rows use in place of the keychain keeps its secrets as the keychain does.
    void stand_in_store_keeps_secrets_as_the_keychain() { check_store_round_trip(*store); }

    // The input has surrounding spaces. The refilled fields show the trimmed text, so trimming
    // happens before sealing.
    void remembered_sign_in_round_trip() {
        {
            // The braces end the writing dialog before the next one reads the settings.
            SecureLoginDialog dialog(QStringLiteral("https://b.test/"), store);
            sign_in(dialog, QStringLiteral(" Me@Example.com "), QStringLiteral(" pässwörd1! "),
                    true);
        }
        QVERIFY(RememberedSignIn::is_sealed(stored("encrypted_email")));
        QVERIFY(RememberedSignIn::is_sealed(stored("encrypted_password")));
        // Neither the plain text nor its Base64 may appear anywhere in the settings file.
        QVERIFY(!settings_file_contains(QStringLiteral("Me@Example.com")));
        QVERIFY(!settings_file_contains(QStringLiteral("pässwörd1!")));
        QCOMPARE(remembered_store()->value("remember").toBool(), true);

        SecureLoginDialog next(QStringLiteral("https://b.test/"), store);
        QCOMPARE(next.email_input->text(), QStringLiteral("Me@Example.com"));
        QCOMPARE(next.password_input->text(), QStringLiteral("pässwörd1!"));
        QVERIFY(next.remember_checkbox->isChecked());
    }

    // A sign-in with the box ticked is followed by one with it unticked. The second must erase all
    // three keys, not just stop writing them.
    void unticked_sign_in_forgets_everything() {
        {
            SecureLoginDialog dialog(QStringLiteral("https://b.test/"), store);
            sign_in(dialog, QStringLiteral("me@example.com"), QStringLiteral("pw"), true);
        }
        {
            SecureLoginDialog dialog(QStringLiteral("https://b.test/"), store);
            sign_in(dialog, QStringLiteral("me@example.com"), QStringLiteral("pw"), false);
        }
        const auto settings = remembered_store();
        QVERIFY(!settings->contains("encrypted_email"));
        QVERIFY(!settings->contains("encrypted_password"));
        QVERIFY(!settings->contains("remember"));
        SecureLoginDialog next(QStringLiteral("https://b.test/"), store);
        QVERIFY(next.email_input->text().isEmpty());
        QVERIFY(!next.remember_checkbox->isChecked());
    }

    // Plain values left by the previous form are still read and filled in. Opening the dialog
    // reseals them at once, so nothing readable remains in the file.
    void legacy_plain_values_are_sealed_at_once() {
        store_plain(QStringLiteral("old@example.com"), QStringLiteral("Öld pass"), true);
        SecureLoginDialog dialog(QStringLiteral("https://b.test/"), store);
        QCOMPARE(dialog.email_input->text(), QStringLiteral("old@example.com"));
        QCOMPARE(dialog.password_input->text(), QStringLiteral("Öld pass"));
        QVERIFY(dialog.remember_checkbox->isChecked());
        QVERIFY(RememberedSignIn::is_sealed(stored("encrypted_email")));
        QVERIFY(RememberedSignIn::is_sealed(stored("encrypted_password")));
        QVERIFY(!settings_file_contains(QStringLiteral("Öld pass")));
        // The resealed password opens again under its own setting's name, back to the original
        // text.
        QCOMPARE(dialog.decrypt_data(stored("encrypted_password"), "encrypted_password"),
                 QStringLiteral("Öld pass"));
    }

    // With the store unavailable, the legacy password is still shown once. It cannot be resealed,
    // so its keys are deleted instead of being left readable.
    void legacy_plain_values_are_removed_without_protected_storage() {
        store_plain(QStringLiteral("old@example.com"), QStringLiteral("old pass"), true);
        store->set_available(false);
        SecureLoginDialog dialog(QStringLiteral("https://b.test/"), store);
        QCOMPARE(dialog.password_input->text(), QStringLiteral("old pass"));
        const auto settings = remembered_store();
        QVERIFY(!settings->contains("encrypted_password"));
        QVERIFY(!settings->contains("remember"));
    }

    // With protected storage off, sealing returns no value, and a ticked sign-in leaves no
    // password behind.
    void nothing_readable_is_written_without_protected_storage() {
        store->set_available(false);
        {
            SecureLoginDialog dialog(QStringLiteral("https://b.test/"), store);
            sign_in(dialog, QStringLiteral("me@example.com"), QStringLiteral("Secret1!"), true);
            QVERIFY(!dialog.encrypt_data(QStringLiteral("x"), "encrypted_password"));
        }
        QVERIFY(!settings_file_contains(QStringLiteral("Secret1!")));
        QVERIFY(!remembered_store()->contains("encrypted_password"));
        // Turning the store back on restores nothing, because nothing was kept.
        store->set_available(true);
        SecureLoginDialog next(QStringLiteral("https://b.test/"), store);
        QVERIFY(!next.remember_checkbox->isChecked());
        QVERIFY(next.password_input->text().isEmpty());
    }

    // Each row damages one part of an otherwise readable plain pair, or drops or clears remember.
    // Every row must leave all fields empty and the box unticked.
    void unreadable_values_fill_nothing_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QVariant>("remember");
        const QString email = QString::fromLatin1(QByteArray("me@example.com").toBase64());
        const QString password = QString::fromLatin1(QByteArray("pw").toBase64());
        QTest::newRow("remember missing") << email << password << QVariant();
        QTest::newRow("remember false") << email << password << QVariant(false);
        QTest::newRow("empty password") << email << "" << QVariant(true);
        QTest::newRow("invalid base64") << email << "no*base64" << QVariant(true);
        // Base64 of "pw" without its padding: the decoder alone would take it.
        QTest::newRow("base64 cut short") << email << "cHc" << QVariant(true);
        // The bytes 0xFF 0xFE can never form valid UTF-8, so Base64 decoding succeeds but text
        // decoding fails.
        QTest::newRow("invalid utf-8")
            << email << QString::fromLatin1(QByteArray("\xff\xfe").toBase64()) << QVariant(true);
        // The value has the shape of a sealed value, but its content is too short to open.
        QTest::newRow("damaged sealed value") << email << "gcm1:AAAA" << QVariant(true);
    }
    void unreadable_values_fill_nothing() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QVariant, remember);
        {
            const auto settings = remembered_store();
            settings->setValue("encrypted_email", email);
            settings->setValue("encrypted_password", password);
            if (remember.isValid())
                settings->setValue("remember", remember);
        }
        SecureLoginDialog dialog(QStringLiteral("https://b.test/"), store);
        QVERIFY(dialog.email_input->text().isEmpty());
        QVERIFY(dialog.password_input->text().isEmpty());
        QVERIFY(!dialog.remember_checkbox->isChecked());
        // Reading makes no key: only sealing does.
        QVERIFY(store->secrets().isEmpty());
    }

    // Sealing under one store, opening under another store, and changing one byte: only the first
    // store with unchanged data opens the value.
    void sealed_values_need_the_users_key() {
        SecureLoginDialog dialog(QStringLiteral("https://b.test/"), store);
        const QString setting = QStringLiteral("encrypted_password");
        const std::optional<QString> sealed_once = dialog.encrypt_data("secret", setting);
        QVERIFY(sealed_once);
        // The first seal creates exactly one secret, under this fixed name.
        QCOMPARE(store->secrets().keys(), QStringList{"remembered-sign-in-key"});
        const QString sealed = *sealed_once;
        QVERIFY(sealed != *dialog.encrypt_data(QStringLiteral("secret"), setting)); // fresh nonce
        QCOMPARE(dialog.decrypt_data(sealed, setting), QStringLiteral("secret"));
        auto other_user = std::make_shared<MemoryCredentialStore>();
        SecureLoginDialog elsewhere(QStringLiteral("https://b.test/"), other_user);
        // A fresh store has a different key, or none, so the value opens to the empty string.
        QVERIFY(elsewhere.decrypt_data(sealed, setting).isEmpty());
        // One changed byte of the sealed data (not a Base64 padding bit, which decoders ignore).
        const qsizetype colon = sealed.indexOf(u':') + 1;
        QByteArray bytes = QByteArray::fromBase64(sealed.mid(colon).toLatin1());
        // XOR with 0x01 flips the lowest bit of the middle decoded byte. For a 40-byte payload,
        // that is byte 20.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
        const QString tampered = sealed.left(colon) + QString::fromLatin1(bytes.toBase64());
        QVERIFY(dialog.decrypt_data(tampered, setting).isEmpty());
    }

    // Each sealed value is bound to its setting's name. Stored under each other's names, neither
    // opens, and the dialog fills nothing.
    void swapped_sealed_values_open_to_nothing() {
        {
            SecureLoginDialog dialog(base, store);
            sign_in(dialog, QStringLiteral("me@example.com"), QStringLiteral("Secret1!pw"), true);
        }
        const QString email = stored("encrypted_email");
        const QString password = stored("encrypted_password");
        remembered_store()->setValue("encrypted_email", password);
        remembered_store()->setValue("encrypted_password", email);
        SecureLoginDialog next(base, store);
        QVERIFY(next.email_input->text().isEmpty());
        QVERIFY(next.password_input->text().isEmpty());
        QVERIFY(!next.remember_checkbox->isChecked());
        // The same sealed value opens under its own name and fails under the other name.
        QVERIFY(next.decrypt_data(password, QStringLiteral("encrypted_email")).isEmpty());
        QCOMPARE(next.decrypt_data(password, QStringLiteral("encrypted_password")),
                 QStringLiteral("Secret1!pw"));
        // Relabelled as sealed without a name, it opens to nothing too.
        const QString relabelled =
            QStringLiteral("gcm1:") + password.mid(password.indexOf(u':') + 1);
        QVERIFY(next.decrypt_data(relabelled, QStringLiteral("encrypted_password")).isEmpty());
    }

    // The key the previous form used is planted in the store, so its values open. The dialog then
    // rewrites them in the current, name-bound form.
    void values_sealed_without_their_names_are_resealed_with_them() {
        store->write(QStringLiteral("remembered-sign-in-key"), old_sealing_key);
        const QString old_email = old_sealed_email;
        const QString old_password = old_sealed_password;
        {
            const auto settings = remembered_store();
            settings->setValue("encrypted_email", old_email);
            settings->setValue("encrypted_password", old_password);
            settings->setValue("remember", true);
        }
        SecureLoginDialog dialog(base, store);
        QCOMPARE(dialog.email_input->text(), QStringLiteral("old@example.com"));
        QCOMPARE(dialog.password_input->text(), QStringLiteral("Öld pass1!"));
        QVERIFY(dialog.remember_checkbox->isChecked());
        const QString email = stored("encrypted_email");
        const QString password = stored("encrypted_password");
        // Each rewritten value differs from the old one but is still recognized as sealed.
        QVERIFY(email != old_email && RememberedSignIn::is_sealed(email));
        QVERIFY(password != old_password && RememberedSignIn::is_sealed(password));
        QCOMPARE(dialog.decrypt_data(email, QStringLiteral("encrypted_email")),
                 QStringLiteral("old@example.com"));
        // The resealed e-mail does not open under the password's name, which shows the name is now
        // bound in.
        QVERIFY(dialog.decrypt_data(email, QStringLiteral("encrypted_password")).isEmpty());

        // A second dialog opens the current form and leaves the stored value unchanged; it does
        // not reseal on every read.
        SecureLoginDialog next(base, store);
        QCOMPARE(next.password_input->text(), QStringLiteral("Öld pass1!"));
        QCOMPARE(stored("encrypted_password"), password);
    }

    // Previous forms carry no setting's name: a pair stored swapped opens, e-mail as password.
    void swapped_previous_forms_are_removed_data() {
        QTest::addColumn<QString>("email_value");
        QTest::addColumn<QString>("password_value");
        QTest::newRow("plain base64")
            << QString::fromLatin1(QByteArray("Secret1!pw").toBase64())
            << QString::fromLatin1(QByteArray("me@example.com").toBase64());
        QTest::newRow("sealed without names") << old_sealed_password << old_sealed_email;
    }
    // With both previous forms stored swapped, the dialog fills nothing and deletes all three
    // keys.
    void swapped_previous_forms_are_removed() {
        QFETCH(QString, email_value);
        QFETCH(QString, password_value);
        // The previous form's key is planted so the "sealed without names" row can be opened at
        // all.
        store->write(QStringLiteral("remembered-sign-in-key"), old_sealing_key);
        {
            const auto settings = remembered_store();
            settings->setValue("encrypted_email", email_value);
            settings->setValue("encrypted_password", password_value);
            settings->setValue("remember", true);
        }
        SecureLoginDialog dialog(base, store);
        QVERIFY(dialog.email_input->text().isEmpty());
        QVERIFY(dialog.password_input->text().isEmpty());
        QVERIFY(!dialog.remember_checkbox->isChecked());
        const auto settings = remembered_store();
        QVERIFY(!settings->contains("encrypted_email"));
        QVERIFY(!settings->contains("encrypted_password"));
        QVERIFY(!settings->contains("remember"));
    }

private:
    // Values as the previous form sealed them, alone, under this key.
    const QByteArray old_sealing_key = QByteArrayLiteral("0123456789abcdef0123456789abcdef");
    // "old@example.com" and "Öld pass1!".
    const QString old_sealed_email =
        QStringLiteral("gcm1:/Y/dPdzlv2IEEJg9JQmW1OHL1FMndSo6cqSRMjFEf6OJU28rhtqO+UOXeQ==");
    const QString old_sealed_password =
        QStringLiteral("gcm1:f/HkuTbGbqNxuArs7DNONa/JlT7AcweQF5qgElS2ZTtML+REarCz");
    // Replaced in init before each test. The same store is shared by every dialog a test opens.
    std::shared_ptr<MemoryCredentialStore> store;
};

QTEST_MAIN(TestRememberedSignIn)
#include "test_remembered_sign_in.moc"
