#include "MemoryCredentialStore.h"
#include "SecureLoginDialog.h"
#include "StandinProcess.h"
#include "TestPaths.h"

#include <httplib.h>

#include <QCheckBox>
#include <QDir>
#include <QFloat16>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

// The account flows end to end: the dialog against the stand-in's account service, with the
// e-mails read from its outbox.
class TestAccountFlows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Writing on after the stand-in closed a connection must fail, not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        QVERIFY(data.isValid());
        start_standin();
        demo_email = standin->printed_value("Demo account");
        demo_password = standin->printed_value("Demo password");
        QCOMPARE(demo_email, QStringLiteral("demo@quorvane.test"));
        QVERIFY(demo_password.size() >= 16);
    }
    void cleanupTestCase() { standin.reset(); }

    void demo_account_signs_in() {
        // sign_in counts as accepted only when the dialog was accepted and emitted its signal
        // once, so the user record checked here is the one that signal carried.
        const auto [accepted, user] = sign_in(demo_email, demo_password);
        QVERIFY(accepted);
        QCOMPARE(user["email"], Json(demo_email.toStdString()));
    }

    void sign_up_verify_and_sign_in() {
        auto dialog = new_dialog();
        // The address is typed with capitals; the later sign-in uses its lower-case form and still
        // finds the account.
        dialog->signup_email_input->setText(QStringLiteral("New.User@Example.com"));
        dialog->signup_password_input->setText(QStringLiteral("Strong1!pw"));
        dialog->confirm_password_input->setText(QStringLiteral("Strong1!pw"));
        dialog->terms_checkbox->setChecked(true);
        dialog->signup_button->click();
        wait_for_answer(*dialog);
        QVERIFY2(dialog->status_label->text().startsWith(
                     QStringLiteral("✅ Account created successfully!")),
                 qPrintable(dialog->status_label->text()));

        // The same fields sent again must be refused as a duplicate, not create a second account.
        dialog->signup_button->click();
        wait_for_answer(*dialog);
        QCOMPARE(dialog->status_label->text(),
                 QStringLiteral("❌ An account with this email already exists"));

        const QString email = QStringLiteral("new.user@example.com");
        // An unverified account is refused at sign-in, the dialog stays rejected and the status
        // points to the resend button.
        auto before = new_dialog();
        before->email_input->setText(email);
        before->password_input->setText(QStringLiteral("Strong1!pw"));
        before->login_button->click();
        wait_for_answer(*before);
        QVERIFY(before->status_label->text().contains(
            QStringLiteral("💡 Click 'Resend Verification'")));
        QCOMPARE(before->result(), int(QDialog::Rejected));

        before->resend_verification_button->click();
        wait_for_answer(*before);
        QVERIFY(before->status_label->text().startsWith(
            QStringLiteral("✅ Verification email sent successfully!")));

        // A verification link works once: the first GET gives 200, and the same link fetched again
        // gives 400.
        QCOMPARE(get(link_in_latest_mail("verify")).first, 200);
        QCOMPARE(get(link_in_latest_mail("verify")).first, 400); // used up

        // A dialog with only the e-mail filled in can still ask for a resend, which now reports
        // the account as already verified.
        auto after = new_dialog();
        after->email_input->setText(email);
        after->resend_verification_button->click();
        wait_for_answer(*after);
        QCOMPARE(
            after->status_label->text(),
            QStringLiteral("✅ Your account is already verified!\n🔓 You can now login normally."));
        QVERIFY(sign_in(email, QStringLiteral("Strong1!pw")).first);
    }

    // This is the first wrong password for the demo account in the run, so the server reports four
    // attempts left.
    void wrong_password_is_refused() {
        auto dialog = new_dialog();
        dialog->email_input->setText(demo_email);
        dialog->password_input->setText(QStringLiteral("not the password"));
        dialog->login_button->click();
        wait_for_answer(*dialog);
        QCOMPARE(dialog->status_label->text(),
                 QStringLiteral("Invalid email or password\n🔄 4 attempts remaining"));
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    void forgotten_password_is_reset_through_the_link() {
        // An unknown address is refused with its own message and no mail is expected.
        auto unknown = new_dialog();
        unknown->recovery_email_input->setText(QStringLiteral("nobody@example.com"));
        unknown->recovery_button->click();
        wait_for_answer(*unknown);
        QCOMPARE(unknown->recovery_status->text(),
                 QStringLiteral("❌ Email address not found in our system.\n💡 Please check your "
                                "email or create a new account."));

        auto dialog = new_dialog();
        dialog->recovery_email_input->setText(demo_email);
        dialog->recovery_button->click();
        wait_for_answer(*dialog);
        QVERIFY(dialog->recovery_status->text().startsWith(
            QStringLiteral("✅ Password reset email sent successfully!")));
        const std::string link = link_in_latest_mail("reset");
        const auto form = get(link);
        QCOMPARE(form.first, 200);
        // The token is everything after "token=". For a link ending in "?token=abc" this gives
        // "abc", and the served reset form must contain it.
        const std::string token = link.substr(link.find("token=") + 6);
        QVERIFY(form.second.find(token) != std::string::npos);

        const QString new_password = QStringLiteral("Changed2@pw");
        // The new password is posted as form fields, not JSON, straight to the reset endpoint.
        httplib::Params fields{{"token", token}, {"password", new_password.toStdString()}};
        const auto changed = client()->Post("/reset-password", fields);
        QVERIFY(changed);
        QCOMPARE(changed->status, 200);
        // After the reset the old password must fail and the new one must work.
        QVERIFY(!sign_in(demo_email, demo_password).first);
        QVERIFY(sign_in(demo_email, new_password).first);
        // Later slots, the hash check and the restart, sign in with the changed password.
        demo_password = new_password;
    }

    void passwords_are_stored_only_as_hashes() {
        QFile database(data.filePath("accounts.sqlite"));
        QVERIFY(database.open(QIODevice::ReadOnly));
        // The raw bytes of the database file are searched, so any plain copy of a password
        // anywhere in the file would be found.
        const QByteArray content = database.readAll();
        QVERIFY(content.contains("demo@quorvane.test"));
        // demo_password holds the password set by the reset slot at this point; the sign-up
        // password is checked separately.
        QVERIFY(!content.contains(demo_password.toUtf8()));
        QVERIFY(!content.contains("Strong1!pw"));
    }

    void malformed_requests_are_refused_data() {
        // Each body goes to the login endpoint as JSON. None is a JSON object carrying a text
        // e-mail and a password, and each must be refused the same way.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("email=a");
        QTest::newRow("not an object") << QByteArray(R"(["a@b.cd", "pw"])");
        QTest::newRow("password missing") << QByteArray(R"({"email": "a@b.cd"})");
        QTest::newRow("e-mail not text") << QByteArray(R"({"email": 1, "password": "x"})");
    }
    void malformed_requests_are_refused() {
        QFETCH(QByteArray, body);
        const auto answer = client()->Post("/api/login", body.toStdString(), "application/json");
        QVERIFY(answer);
        QCOMPARE(answer->status, 400);
        // Even a refused request must answer with a JSON object whose success is false and whose
        // error is a string.
        const Json reply = Json::parse(answer->body);
        QCOMPARE(reply["success"], Json(false));
        QVERIFY(reply["error"].is_string());
    }

    void pages_and_the_demo_are_served_once() {
        for (const char* page : {"/documentation", "/contact", "/terms", "/privacy"}) {
            const auto served = client()->Get(page);
            QVERIFY(served);
            QCOMPARE(served->status, 200);
            QVERIFY(served->get_header_value("Content-Type").starts_with("text/html"));
        }
        // The server is started again on the same data folder, so the demo account already exists
        // there.
        start_standin();
        // The changed password still works after the restart, which shows the accounts were kept
        // on disk.
        QVERIFY(sign_in(demo_email, demo_password).first);
        // All that the second start printed, read once it has ended.
        standin->process.terminate();
        // The process is ended first so that all of its output can be read in one go.
        QVERIFY(standin->process.waitForFinished(10000));
        QVERIFY(!standin->process.readAllStandardOutput().contains("Demo account"));
    }

private:
    void start_standin() {
        // The old process is released before a new one is made, so two servers never share the
        // data folder.
        standin.reset();
        standin = std::make_unique<StandinProcess>(QStringList{"--data", data.path()});
        port = standin->wait_until_listening();
        QVERIFY(port > 0);
    }

    std::unique_ptr<SecureLoginDialog> new_dialog() {
        // Each dialog gets its own empty in-memory credential store, so nothing remembered by one
        // dialog reaches another.
        return std::make_unique<SecureLoginDialog>(
            QStringLiteral("https://127.0.0.1:%1/").arg(port),
            std::make_shared<MemoryCredentialStore>());
    }

    static void wait_for_answer(SecureLoginDialog& dialog) {
        // An enabled tab widget is taken as the sign that the request has been answered; the wait
        // gives up after 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.tab_widget->isEnabled(), 30000);
    }

    std::pair<bool, Json> sign_in(const QString& email, const QString& password) {
        auto dialog = new_dialog();
        QSignalSpy signed_in(dialog.get(), &SecureLoginDialog::login_successful);
        dialog->email_input->setText(email);
        dialog->password_input->setText(password);
        dialog->login_button->click();
        wait_for_answer(*dialog);
        // Both conditions are required: an accepted dialog without exactly one login_successful
        // emission does not count. On refusal the user is a null Json.
        const bool accepted = dialog->result() == QDialog::Accepted && signed_in.size() == 1;
        return {accepted, accepted ? signed_in[0][0].value<Json>() : Json()};
    }

    std::unique_ptr<httplib::SSLClient> client() const {
        // A new client is made for each request, and it checks the server's certificate against
        // the test CA file.
        auto https = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
        https->set_ca_cert_path(test_paths::ca_file);
        https->enable_server_certificate_verification(true);
        // A password is hashed at full strength: on a busy machine that takes its time.
        https->set_read_timeout(60);
        https->set_write_timeout(60);
        return https;
    }

    // The path and query of the link in the newest outbox mail of that kind.
    std::string link_in_latest_mail(const QString& kind) const {
        const QDir outbox(data.filePath("outbox"));
        // Only files ending in "-<kind>.eml" are listed, sorted by name. The last one counts as
        // the newest, so the names must sort in sending order.
        const QStringList mails = outbox.entryList({"*-" + kind + ".eml"}, QDir::Files, QDir::Name);
        // With no such mail the result is an empty string rather than a failure.
        if (mails.isEmpty())
            return {};
        QFile mail(outbox.filePath(mails.last()));
        if (!mail.open(QIODevice::ReadOnly))
            return {};
        const auto match = QRegularExpression(QStringLiteral("https://127\\.0\\.0\\.1:\\d+(/\\S+)"))
                               .match(QString::fromUtf8(mail.readAll()));
        return match.captured(1).toStdString();
    }

    std::pair<int, std::string> get(const std::string& path_and_query) const {
        const auto answer = client()->Get(path_and_query);
        // With no answer at all, status 0 and an empty body are returned, which no status
        // comparison accepts.
        return answer ? std::pair(answer->status, answer->body) : std::pair(0, std::string());
    }

    // Shared by both server starts: it holds accounts.sqlite and the outbox folder.
    QTemporaryDir data;
    std::unique_ptr<StandinProcess> standin;
    int port = 0;
    QString demo_email;
    QString demo_password;
};

QTEST_MAIN(TestAccountFlows)
#include "test_account_flows.moc"
