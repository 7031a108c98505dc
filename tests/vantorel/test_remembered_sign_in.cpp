#include "MemoryCredentialStore.h"
#include "RememberedSignIn.h"
#include "SecureLoginDialog.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

std::unique_ptr<QSettings> remembered_store() {
    return std::make_unique<QSettings>(QStringLiteral("Kestova"), QStringLiteral("SecureLogin"));
}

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
    settings->sync();
    QFile file(settings->fileName());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    return content.contains(text.toUtf8()) || content.contains(text.toUtf8().toBase64());
}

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
    void init() {
        remembered_store()->clear();
        store = std::make_shared<MemoryCredentialStore>();
    }

    void remembered_sign_in_round_trip() {
        {
            SecureLoginDialog dialog(QStringLiteral("https://b.test/"), store);
            sign_in(dialog, QStringLiteral(" Me@Example.com "), QStringLiteral(" pässwörd1! "),
                    true);
        }
        QVERIFY(RememberedSignIn::is_sealed(stored("encrypted_email")));
        QVERIFY(RememberedSignIn::is_sealed(stored("encrypted_password")));
        QVERIFY(!settings_file_contains(QStringLiteral("Me@Example.com")));
        QVERIFY(!settings_file_contains(QStringLiteral("pässwörd1!")));
        QCOMPARE(remembered_store()->value("remember").toBool(), true);

        SecureLoginDialog next(QStringLiteral("https://b.test/"), store);
        QCOMPARE(next.email_input->text(), QStringLiteral("Me@Example.com"));
        QCOMPARE(next.password_input->text(), QStringLiteral("pässwörd1!"));
        QVERIFY(next.remember_checkbox->isChecked());
    }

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

    void legacy_plain_values_are_sealed_at_once() {
        store_plain(QStringLiteral("old@example.com"), QStringLiteral("Öld pass"), true);
        SecureLoginDialog dialog(QStringLiteral("https://b.test/"), store);
        QCOMPARE(dialog.email_input->text(), QStringLiteral("old@example.com"));
        QCOMPARE(dialog.password_input->text(), QStringLiteral("Öld pass"));
        QVERIFY(dialog.remember_checkbox->isChecked());
        QVERIFY(RememberedSignIn::is_sealed(stored("encrypted_email")));
        QVERIFY(RememberedSignIn::is_sealed(stored("encrypted_password")));
        QVERIFY(!settings_file_contains(QStringLiteral("Öld pass")));
        QCOMPARE(dialog.decrypt_data(stored("encrypted_password")), QStringLiteral("Öld pass"));
    }

    void legacy_plain_values_are_removed_without_protected_storage() {
        store_plain(QStringLiteral("old@example.com"), QStringLiteral("old pass"), true);
        store->set_available(false);
        SecureLoginDialog dialog(QStringLiteral("https://b.test/"), store);
        QCOMPARE(dialog.password_input->text(), QStringLiteral("old pass"));
        const auto settings = remembered_store();
        QVERIFY(!settings->contains("encrypted_password"));
        QVERIFY(!settings->contains("remember"));
    }

    void nothing_readable_is_written_without_protected_storage() {
        store->set_available(false);
        {
            SecureLoginDialog dialog(QStringLiteral("https://b.test/"), store);
            sign_in(dialog, QStringLiteral("me@example.com"), QStringLiteral("Secret1!"), true);
            QVERIFY(!dialog.encrypt_data(QStringLiteral("x")));
        }
        QVERIFY(!settings_file_contains(QStringLiteral("Secret1!")));
        QVERIFY(!remembered_store()->contains("encrypted_password"));
        store->set_available(true);
        SecureLoginDialog next(QStringLiteral("https://b.test/"), store);
        QVERIFY(!next.remember_checkbox->isChecked());
        QVERIFY(next.password_input->text().isEmpty());
    }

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
        QTest::newRow("invalid utf-8")
            << email << QString::fromLatin1(QByteArray("\xff\xfe").toBase64()) << QVariant(true);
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
    }

    void sealed_values_need_the_users_key() {
        SecureLoginDialog dialog(QStringLiteral("https://b.test/"), store);
        const QString sealed = *dialog.encrypt_data(QStringLiteral("secret"));
        QVERIFY(sealed != *dialog.encrypt_data(QStringLiteral("secret"))); // fresh nonce
        QCOMPARE(dialog.decrypt_data(sealed), QStringLiteral("secret"));
        auto other_user = std::make_shared<MemoryCredentialStore>();
        SecureLoginDialog elsewhere(QStringLiteral("https://b.test/"), other_user);
        QVERIFY(elsewhere.decrypt_data(sealed).isEmpty());
        // One changed byte of the sealed data (not a Base64 padding bit, which decoders ignore).
        const qsizetype colon = sealed.indexOf(u':') + 1;
        QByteArray bytes = QByteArray::fromBase64(sealed.mid(colon).toLatin1());
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
        const QString tampered = sealed.left(colon) + QString::fromLatin1(bytes.toBase64());
        QVERIFY(dialog.decrypt_data(tampered).isEmpty());
    }

private:
    std::shared_ptr<MemoryCredentialStore> store;
};

QTEST_MAIN(TestRememberedSignIn)
#include "test_remembered_sign_in.moc"
