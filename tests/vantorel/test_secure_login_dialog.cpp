/*
 * Drives SecureLoginDialog through its three tabs. It covers layout, plain-text status labels,
 * live password checks, the order of input checks, rate limits on a movable clock, exact requests
 * sent to a local TestHttpsServer, and how each reply handler sets status, attempt count and
 * dialog result. Every test builds a LoginFixture, and its clock is moved by changing the
 * fixture's now. initTestCase puts UserDialogs into test mode, init clears the settings scope, and
 * cleanup fails a test that leaves a message box or a queued answer unused. Tests with a server
 * click the real controls and wait for the tab widget to be enabled again, which marks the end of
 * a request.
 */
#include "HostileJson.h"
#include "HostileMarkup.h"
#include "MemoryCredentialStore.h"
#include "NestedJson.h"
#include "SecureAPIWorker.h"
#include "SecureLoginDialog.h"
#include "StrayWidgets.h"
#include "TestHttpsServer.h"
#include "UserDialogs.h"

#include <QCheckBox>
#include <QFloat16>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// Owns a dialog with its own MemoryCredentialStore and a clock the test controls.
struct LoginFixture {
    // The default base URL is a loopback address, for tests that send nothing or expect the
    // connection to fail.
    explicit LoginFixture(const QString& base = QStringLiteral("https://127.0.0.1:9/"))
        : store(std::make_shared<MemoryCredentialStore>())
        , dialog(base, store) {
        // The lambda captures this, so the fixture must stay where it is built. A copy or move
        // would leave the dialog reading the old object's now.
        dialog.set_clock([this] { return now; });
    }
    // Declared before dialog, so it is constructed first and is ready when the dialog's
    // constructor receives it.
    std::shared_ptr<MemoryCredentialStore> store;
    SecureLoginDialog dialog;
    // Milliseconds, as the rate-limit test shows: after 500 is added, the wait drops from 120
    // seconds to 119.
    qint64 now = 1'700'000'000'000;
};

// Returns the first child push button whose text matches exactly, or nullptr. Callers click the
// result directly, so the text must match a button.
QPushButton* button_with_text(QWidget& parent, const QString& text) {
    for (auto* button : parent.findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

void fill_signup(SecureLoginDialog& dialog, const QString& email, const QString& password,
                 const QString& confirmation, bool terms) {
    dialog.signup_email_input->setText(email);
    dialog.signup_password_input->setText(password);
    dialog.confirm_password_input->setText(confirmation);
    dialog.terms_checkbox->setChecked(terms);
}

// The dialog disables the tab widget while a request runs. Enabled again means the reply or error
// has been handled, and the test allows up to 15 seconds for that.
void wait_for_answer(SecureLoginDialog& dialog) {
    QTRY_VERIFY_WITH_TIMEOUT(dialog.tab_widget->isEnabled(), 15000);
}

} // namespace

class TestSecureLoginDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UserDialogs::begin_test_mode(); }
    void init() { QSettings(QStringLiteral("Kestova"), QStringLiteral("SecureLogin")).clear(); }
    void cleanup() {
        // Every message box the dialog raised must have been taken and checked by the test that
        // raised it.
        QVERIFY(UserDialogs::take_boxes().empty());
        // Queued answers are meant to be used by the test that queues them; any left over count as
        // unused.
        QCOMPARE(UserDialogs::drop_unused_answers(), 0);
    }

    void builds_the_three_pages() {
        LoginFixture fixture;
        SecureLoginDialog& dialog = fixture.dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Authentication Portal"));
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.size(), QSize(500, 600));
        QCOMPARE(dialog.tab_widget->count(), 3);
        QCOMPARE(dialog.tab_widget->tabText(0), QStringLiteral("🔓 Login"));
        QCOMPARE(dialog.tab_widget->tabText(1), QStringLiteral("📝 Sign Up"));
        QCOMPARE(dialog.tab_widget->tabText(2), QStringLiteral("🔑 Recovery"));
        QCOMPARE(dialog.tab_widget->currentIndex(), 0);
        QCOMPARE(dialog.email_input->placeholderText(), QStringLiteral("Enter your email address"));
        QCOMPARE(dialog.password_input->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.confirm_password_input->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.recovery_email_input->placeholderText(),
                 QStringLiteral("Enter your registered email address"));
        QCOMPARE(dialog.remember_checkbox->text(), QStringLiteral("🔐 Remember me"));
        QVERIFY(!dialog.remember_checkbox->isChecked());
        // The requirements label starts with the text the dialog builds for an empty password.
        QCOMPARE(dialog.password_requirements->text(), dialog.get_password_requirements_text());
        QVERIFY(dialog.password_match_label->text().isEmpty());
        QCOMPARE(dialog.failed_attempts, 0);
        // No user data and no worker exist before any request, and later tests check both to tell
        // whether a request started.
        QVERIFY(!dialog.user_data);
        QVERIFY(!dialog.worker);
    }

    // The Orphans object is built before the fixture, so it can separate widgets the dialog
    // created from any that existed before.
    void every_widget_has_its_place_on_its_page() {
        const stray_widgets::Orphans orphans;
        LoginFixture fixture;
        const QStringList stray =
            stray_widgets::of(fixture.dialog) + orphans.besides(fixture.dialog);
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join(", ")));
    }

    // Within the dialog's fixed size, each page shows every text whole: none runs past the
    // page's edge or is cut short.
    void every_text_fits_on_its_page() {
        LoginFixture fixture;
        SecureLoginDialog& dialog = fixture.dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QStringList cut;
        for (int page = 0; page < dialog.tab_widget->count(); ++page) {
            dialog.tab_widget->setCurrentIndex(page);
            QWidget* shown = dialog.tab_widget->currentWidget();
            for (const QLabel* label : shown->findChildren<QLabel*>()) {
                if (label->text().isEmpty() || !label->isVisible())
                    continue;
                // The label's rectangle is mapped into page coordinates, so labels nested in inner
                // layouts are measured against the page itself.
                const QRect place(label->mapTo(shown, QPoint(0, 0)), label->size());
                // A label is counted as cut if it reaches outside the page, or if it is narrower
                // than the width it needs to show its text whole.
                if (!shown->rect().contains(place) ||
                    label->width() < label->minimumSizeHint().width())
                    cut << label->text();
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(" | ")));
    }

    // A page taller than its content keeps the free height below its last widget.
    void pages_gather_their_widgets_at_the_top() {
        LoginFixture fixture;
        SecureLoginDialog& dialog = fixture.dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (int tab = 0; tab < dialog.tab_widget->count(); ++tab) {
            dialog.tab_widget->setCurrentIndex(tab);
            QWidget* page = dialog.tab_widget->currentWidget();
            QLayout* layout = page->layout();
            layout->activate();
            // bottom ends as the lowest pixel row of any shown direct child of the page.
            int bottom = 0;
            for (const QWidget* widget : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!widget->isHidden())
                    bottom = std::max(bottom, widget->geometry().bottom());
            // The check applies only when the page has spare height. The free space below the last
            // widget must then exceed the layout's bottom margin; for example, a 500-pixel page
            // ending at row 300 with a margin of 9 leaves 199.
            if (page->height() > layout->sizeHint().height())
                QVERIFY2(page->height() - 1 - bottom > layout->contentsMargins().bottom(),
                         qPrintable(QStringLiteral("page %1, %2 high, ends at %3")
                                        .arg(tab)
                                        .arg(page->height())
                                        .arg(bottom)));
        }
    }

    // All four labels that show server text or computed checks must refuse rich text, whatever
    // they are given.
    void status_texts_are_never_markup() {
        LoginFixture fixture;
        for (QLabel* label :
             {fixture.dialog.status_label, fixture.dialog.recovery_status,
              fixture.dialog.password_match_label, fixture.dialog.password_requirements})
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void status_shows_server_text_as_it_is_data() { hostile_markup::add_rows(); }
    void status_shows_server_text_as_it_is() {
        QFETCH(QString, text);
        const hostile_markup::FifoProbe probe;
        QVERIFY(probe.made());
        // The row's text is built through the probe, so showing it literally can be told apart
        // from interpreting it.
        const QString error = probe.with_path(text);
        LoginFixture fixture;
        SecureLoginDialog& dialog = fixture.dialog;
        dialog.handle_secure_login_response({{"success", false}, {"error", error.toStdString()}});
        dialog.handle_password_reset_response({{"error", error.toStdString()}});
        QCOMPARE(dialog.status_label->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.recovery_status->textFormat(), Qt::PlainText);
        // A refused sign-in appends the remaining-attempts line to the server's text unchanged.
        // After one failure of five, 4 remain.
        QCOMPARE(dialog.status_label->text(), error + QStringLiteral("\n🔄 4 attempts remaining"));
        QCOMPARE(dialog.recovery_status->text(), QStringLiteral("❌ ") + error);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        hostile_markup::check_shown_literally(*dialog.status_label, probe);
        hostile_markup::check_shown_literally(*dialog.recovery_status, probe);
    }

    void page_buttons_switch_tabs_only() {
        LoginFixture fixture;
        SecureLoginDialog& dialog = fixture.dialog;
        dialog.email_input->setText(QStringLiteral("a@b.cd"));
        dialog.forgot_password_button->click();
        QCOMPARE(dialog.tab_widget->currentIndex(), 2);
        // Moving to the recovery page does not copy the address from the login page.
        QVERIFY(dialog.recovery_email_input->text().isEmpty());
        button_with_text(dialog, QStringLiteral("← Back to Login"))->click();
        QCOMPARE(dialog.tab_widget->currentIndex(), 0);
    }

    void terms_links_open_through_the_seam_with_one_slash() {
        LoginFixture fixture(QStringLiteral("https://backend.test/"));
        const QString text = fixture.dialog.terms_label->text();
        QVERIFY(text.contains(QStringLiteral("href=\"https://backend.test/terms\"")));
        QVERIFY(text.contains(QStringLiteral("href=\"https://backend.test/privacy\"")));
        // The label does not open links itself. Each click goes through UserDialogs, which in test
        // mode records the URL.
        QVERIFY(!fixture.dialog.terms_label->openExternalLinks());
        UserDialogs::take_requests();
        UserDialogs::queue_open_url_result(true);
        emit fixture.dialog.terms_label->linkActivated(
            QStringLiteral("https://backend.test/terms"));
        // The base ends in a slash, and the link holds exactly one slash before "terms".
        QCOMPARE(UserDialogs::take_requests(), QStringList{"https://backend.test/terms"});
        // Activating a link does not tick the terms box.
        QVERIFY(!fixture.dialog.terms_checkbox->isChecked());
    }

    // The live checks compare the two fields exactly, spaces included: "Abc" and "Abc " do not
    // match, while the signup check trims them.
    void live_checks_follow_typing() {
        LoginFixture fixture;
        SecureLoginDialog& dialog = fixture.dialog;
        dialog.signup_password_input->setText(QStringLiteral("Abc"));
        QVERIFY(dialog.password_requirements->text().startsWith(
            QStringLiteral("Password Requirements:\n• ❌ Minimum 8 characters")));
        // The match label stays empty until the confirmation field has text.
        QVERIFY(dialog.password_match_label->text().isEmpty());
        dialog.confirm_password_input->setText(QStringLiteral("Abc "));
        QCOMPARE(dialog.password_match_label->text(), QStringLiteral("❌ Passwords do not match"));
        dialog.signup_password_input->setText(QStringLiteral("Abc "));
        QCOMPARE(dialog.password_match_label->text(), QStringLiteral("✅ Passwords match"));
        dialog.confirm_password_input->clear();
        QVERIFY(dialog.password_match_label->text().isEmpty());
    }

    // Each row passes every check before the one it targets and fails that one. This fixes the
    // order: empty fields, e-mail, strength, match, terms.
    void signup_checks_in_order_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("terms");
        QTest::addColumn<QString>("shown");
        const QString strong = QStringLiteral("Strong1!pw");
        QTest::newRow("empty confirmation")
            << "a@b.cd" << strong << "" << true << "⚠️ Please fill in all fields";
        // A field holding only spaces counts as empty.
        QTest::newRow("spaces only")
            << "  " << strong << strong << true << "⚠️ Please fill in all fields";
        QTest::newRow("bad e-mail") << "a@b"
                                    << "weak"
                                    << "other" << false << "⚠️ Please enter a valid email address";
        QTest::newRow("weak before mismatch")
            << "a@b.cd"
            << "weakpass1!"
            << "other" << false << "🔒 Password must contain at least one uppercase letter";
        QTest::newRow("mismatch before terms")
            << "a@b.cd" << strong << "Strong1!px" << false << "⚠️ Passwords do not match";
        // The confirmation with spaces around it passes the match check, so the signup check trims
        // both fields before comparing.
        QTest::newRow("terms") << "a@b.cd" << strong << " " + strong + " " << false
                               << "⚠️ Please accept the Terms of Service";
    }
    void signup_checks_in_order() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(bool, terms);
        QFETCH(QString, shown);
        LoginFixture fixture;
        fill_signup(fixture.dialog, email, password, confirmation, terms);
        fixture.dialog.secure_signup();
        QCOMPARE(fixture.dialog.status_label->text(), shown);
        // A rejected form starts no worker and never disables the tabs.
        QVERIFY(!fixture.dialog.worker);
        QVERIFY(fixture.dialog.tab_widget->isEnabled());
    }

    void email_request_checks_in_order_data() {
        QTest::addColumn<int>("request"); // 0 sign-in, 1 recovery, 2 verification
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("shown");
        QTest::newRow("sign-in without password") << 0 << "a@b.cd"
                                                  << " "
                                                  << "⚠️ Please enter both email and password";
        QTest::newRow("sign-in bad e-mail") << 0 << "a@b"
                                            << "x"
                                            << "⚠️ Please enter a valid email address";
        QTest::newRow("recovery empty") << 1 << " "
                                        << ""
                                        << "⚠️ Please enter your email address";
        QTest::newRow("recovery bad e-mail") << 1 << "a@b"
                                             << ""
                                             << "⚠️ Please enter a valid email address";
        QTest::newRow("verification empty") << 2 << ""
                                            << "x"
                                            << "⚠️ Please enter your email address first";
        QTest::newRow("verification bad e-mail") << 2 << "a@b.c"
                                                 << ""
                                                 << "⚠️ Please enter a valid email address";
    }
    void email_request_checks_in_order() {
        QFETCH(int, request);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, shown);
        LoginFixture fixture;
        SecureLoginDialog& dialog = fixture.dialog;
        dialog.email_input->setText(email);
        dialog.password_input->setText(password);
        dialog.recovery_email_input->setText(email);
        if (request == 0)
            QTest::keyClick(dialog.password_input, Qt::Key_Return);
        else if (request == 1)
            QTest::keyClick(dialog.recovery_email_input, Qt::Key_Return);
        else
            dialog.resend_verification_button->click();
        // Recovery reports in its own label; sign-in and verification report in the login page's
        // status label.
        QCOMPARE((request == 1 ? dialog.recovery_status : dialog.status_label)->text(), shown);
        QVERIFY(!dialog.worker);
    }

    // Steps the fixed clock to find the edges of the 120-second wait.
    void rate_limits_follow_the_clock() {
        LoginFixture fixture;
        SecureLoginDialog& dialog = fixture.dialog;
        const QString reset = QStringLiteral("password_reset");
        // The first check passes with an empty message, because nothing has been stamped yet.
        QCOMPARE(dialog.check_rate_limit(reset, "a@b.cd"), std::pair(false, QString()));
        dialog.set_rate_limit(reset, "a@b.cd");
        const qint64 stamped = fixture.now;
        // 500 ms after the stamp, 119,500 ms remain, and the message shows 119 seconds.
        fixture.now += 500;
        QCOMPARE(dialog.check_rate_limit(reset, "a@b.cd"),
                 std::pair(true, QStringLiteral("Please wait 119 seconds before trying again")));
        // At 119,500 ms elapsed, 500 ms remain, which shows as 0 seconds but still blocks.
        fixture.now += 119'000;
        QCOMPARE(dialog.check_rate_limit(reset, "a@b.cd").second,
                 QStringLiteral("Please wait 0 seconds before trying again"));
        // At exactly 120,000 ms, the wait is over.
        fixture.now += 500;
        QCOMPARE(dialog.check_rate_limit(reset, "a@b.cd"), std::pair(false, QString()));
        // Case kept, actions and addresses independent.
        fixture.now -= 1000;
        QVERIFY(!dialog.check_rate_limit(reset, "A@b.cd").first);
        QVERIFY(!dialog.check_rate_limit(QStringLiteral("verification"), "a@b.cd").first);
        QVERIFY(!dialog.check_rate_limit(reset, "c@d.ef").first);
        // An action the dialog does not know is not blocked, and the check returns a message for
        // it.
        QCOMPARE(dialog.check_rate_limit(QStringLiteral("other"), "a@b.cd"),
                 std::pair(false, QStringLiteral("Unknown action")));
        // A clock set back lengthens the wait.
        fixture.now = stamped - 10'000;
        QCOMPARE(dialog.check_rate_limit(reset, "a@b.cd").second,
                 QStringLiteral("Please wait 130 seconds before trying again"));
    }

    void login_request_is_posted_exactly() {
        TestHttpsServer server;
        server.set_reply({200, R"({"success": false, "error": "Invalid email or password"})"});
        LoginFixture fixture(server.url(QStringLiteral("/")));
        SecureLoginDialog& dialog = fixture.dialog;
        // Surrounding spaces, a tab and capitals show what the dialog sends: the e-mail trimmed
        // and lower-cased, the password trimmed with its inner space kept.
        dialog.email_input->setText(QStringLiteral("  User@Example.COM "));
        dialog.password_input->setText(QStringLiteral(" Secret pw\t"));
        dialog.login_button->click();
        // These checks run straight after the click, before the reply arrives: the status is set
        // and the inputs are disabled.
        QCOMPARE(dialog.status_label->text(), QStringLiteral("🔐 Authenticating securely..."));
        QVERIFY(!dialog.email_input->isEnabled());
        QVERIFY(!dialog.tab_widget->isEnabled());
        wait_for_answer(dialog);
        const auto requests = server.requests();
        QCOMPARE(requests.size(), std::size_t(1));
        QCOMPARE(requests[0].method, std::string("POST"));
        QCOMPARE(requests[0].path, std::string("/api/login"));
        QCOMPARE(requests[0].body,
                 std::string(R"({"email":"user@example.com","password":"Secret pw"})"));
        QCOMPARE(requests[0].header("User-Agent"), std::string("KestovaApp/1.0"));
        // The server's refusal is counted and shown with the remaining attempts. The inputs are
        // enabled again afterwards.
        QCOMPARE(dialog.status_label->text(),
                 QStringLiteral("Invalid email or password\n🔄 4 attempts remaining"));
        QVERIFY(dialog.email_input->isEnabled());
    }

    void signup_request_is_posted_exactly() {
        TestHttpsServer server;
        server.set_reply({201, R"({"success": true})"});
        LoginFixture fixture(server.url(QStringLiteral("/")));
        SecureLoginDialog& dialog = fixture.dialog;
        fill_signup(dialog, QStringLiteral(" New@Example.com"), QStringLiteral("Strong1!pw "),
                    QStringLiteral("Strong1!pw"), true);
        dialog.tab_widget->setCurrentIndex(1);
        // Return in the confirmation field submits the sign-up page.
        QTest::keyClick(dialog.confirm_password_input, Qt::Key_Return);
        QCOMPARE(dialog.status_label->text(), QStringLiteral("🔐 Creating secure account..."));
        wait_for_answer(dialog);
        const auto requests = server.requests();
        QCOMPARE(requests.size(), std::size_t(1));
        QCOMPARE(requests[0].path, std::string("/api/signup"));
        // Parsing the body keeps the member order, so the key list below checks both which members
        // are present and their order.
        const Json body = Json::parse(requests[0].body);
        std::vector<std::string> keys;
        for (const auto& member : body.items())
            keys.push_back(member.key());
        QCOMPARE(keys,
                 (std::vector<std::string>{"email", "password", "device_mac_address", "version"}));
        QCOMPARE(body["email"], Json("new@example.com"));
        QCOMPARE(body["password"], Json("Strong1!pw"));
        QCOMPARE(body["version"], Json("main_version"));
        // The device address must be six pairs of lower-case hexadecimal digits separated by
        // colons.
        QVERIFY(QRegularExpression(QStringLiteral("^([0-9a-f]{2}:){5}[0-9a-f]{2}$"))
                    .match(QString::fromStdString(body["device_mac_address"].get<std::string>()))
                    .hasMatch());
        QCOMPARE(dialog.status_label->text(),
                 QStringLiteral("✅ Account created successfully!\n📧 Please check your email for "
                                "verification instructions."));
        // The tab does not change at once. The test then waits up to 60 seconds for the dialog to
        // return to the login page on its own.
        QCOMPARE(dialog.tab_widget->currentIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.tab_widget->currentIndex(), 0, 60000);
    }

    // Recovery and resend-verification each post once and stamp their own wait for the address. A
    // retry 500 ms later is refused before any request is sent.
    void email_requests_are_posted_and_limited() {
        TestHttpsServer server;
        server.set_reply({200, R"({"success": true})"});
        LoginFixture fixture(server.url(QStringLiteral("/")));
        SecureLoginDialog& dialog = fixture.dialog;
        dialog.recovery_email_input->setText(QStringLiteral(" Me@Example.com "));
        dialog.recovery_button->click();
        QCOMPARE(dialog.recovery_status->text(),
                 QStringLiteral("📧 Sending secure recovery email..."));
        wait_for_answer(dialog);
        dialog.email_input->setText(QStringLiteral("Me@Example.com"));
        dialog.resend_verification_button->click();
        QCOMPARE(dialog.status_label->text(), QStringLiteral("📧 Resending verification email..."));
        wait_for_answer(dialog);
        const auto requests = server.requests();
        QCOMPARE(requests.size(), std::size_t(2));
        QCOMPARE(requests[0].path, std::string("/api/forgot-password"));
        QCOMPARE(requests[0].body,
                 std::string(R"({"email":"me@example.com","action":"forgot_password"})"));
        QCOMPARE(requests[1].path, std::string("/api/resend-verification"));
        QCOMPARE(requests[1].body,
                 std::string(R"({"email":"me@example.com","action":"resend_verification"})"));

        // Only the fixed clock moves, so 119,500 ms remain for both actions.
        fixture.now += 500;
        dialog.recovery_button->click();
        QCOMPARE(dialog.recovery_status->text(),
                 QStringLiteral("⏰ Please wait 119 seconds before trying again"));
        dialog.resend_verification_button->click();
        QCOMPARE(dialog.status_label->text(),
                 QStringLiteral("⏰ Please wait 119 seconds before trying again"));
        // A request refused by the rate limit never disables the tabs, and no third request
        // reaches the server.
        QVERIFY(dialog.tab_widget->isEnabled());
        QCOMPARE(server.requests().size(), std::size_t(2));
    }

    // An unused port makes the request fail with a network error.
    void failed_request_still_starts_the_wait() {
        LoginFixture fixture(
            QStringLiteral("https://127.0.0.1:%1/").arg(TestHttpsServer::unused_port()));
        SecureLoginDialog& dialog = fixture.dialog;
        dialog.recovery_email_input->setText(QStringLiteral("me@example.com"));
        dialog.recovery_button->click();
        wait_for_answer(dialog);
        QVERIFY(dialog.recovery_status->text().startsWith(
            QStringLiteral("🔐 Security error: Network error: ")));
        // A network failure of a recovery request does not add a failed sign-in attempt.
        QCOMPARE(dialog.failed_attempts, 0);
        dialog.recovery_button->click();
        // The wait was stamped even though the request failed, so an immediate retry is refused.
        QVERIFY(dialog.recovery_status->text().startsWith(QStringLiteral("⏰ Please wait 1")));
    }

    // An empty reply also points the dialog at an unused port, so the request fails instead of
    // being answered.
    void reply_after_the_dialog_is_finished_changes_nothing_data() {
        QTest::addColumn<QString>("reply"); // empty: nothing listens
        QTest::addColumn<bool>("closed");   // closed by its window button, else rejected
        QTest::newRow("sign-in, closed")
            << R"({"success": true, "user": {"email": "me@example.com"}})" << true;
        QTest::newRow("refusal, rejected")
            << R"({"success": false, "error": "Invalid email or password"})" << false;
        QTest::newRow("network error, closed") << "" << true;
    }
    void reply_after_the_dialog_is_finished_changes_nothing() {
        QFETCH(QString, reply);
        QFETCH(bool, closed);
        TestHttpsServer server;
        server.set_reply({200, reply.toStdString()});
        LoginFixture fixture(
            reply.isEmpty()
                ? QStringLiteral("https://127.0.0.1:%1/").arg(TestHttpsServer::unused_port())
                : server.url(QStringLiteral("/")));
        SecureLoginDialog& dialog = fixture.dialog;
        QSignalSpy signed_in(&dialog, &SecureLoginDialog::login_successful);
        dialog.email_input->setText(QStringLiteral("me@example.com"));
        dialog.password_input->setText(QStringLiteral("Secret1!pw"));
        dialog.remember_checkbox->setChecked(true);
        dialog.show();
        dialog.login_button->click();
        // The QPointer becomes null once the worker is destroyed, which lets the test wait for
        // that.
        const QPointer<SecureAPIWorker> worker = dialog.worker;
        QVERIFY(worker);
        // Both ways of finishing the dialog are covered: the window's close and reject.
        if (closed)
            dialog.close();
        else
            dialog.reject();
        // The worker goes only after the reply it sent has been delivered.
        QTRY_VERIFY_WITH_TIMEOUT(!worker, 15000);
        QCOMPARE(server.requests().size(), std::size_t(reply.isEmpty() ? 0 : 1));
        QCOMPARE(signed_in.size(), 0);
        // Closing gives the Rejected result as well, even when the late reply is a successful
        // sign-in.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.user_data);
        QCOMPARE(dialog.failed_attempts, 0);
        // The status still shows the text from the click, so no reply handler ran after the dialog
        // finished.
        QCOMPARE(dialog.status_label->text(), QStringLiteral("🔐 Authenticating securely..."));
        QCOMPARE(QSettings(QStringLiteral("Kestova"), QStringLiteral("SecureLogin")).allKeys(),
                 QStringList());
        // Remember was ticked, yet no settings and no key were written.
        QVERIFY(fixture.store->secrets().isEmpty());
    }

    // A hostile backend's reply nests far beyond the bound, or holds more values than any reply:
    // it is no JSON to the dialog.
    void hostile_replies_are_refused_data() {
        // The value is spliced in after the opening members, and the closing brace is added when
        // the reply is built.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("members"); // before the hostile value
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("shown"); // the start of the status text
        // Arrays nested hostile_depth levels deep, and an object with 100,000 members, built by
        // the shared helpers.
        const QByteArray deep = QByteArray::fromStdString(nested_arrays(hostile_depth));
        const QByteArray many = QByteArray::fromStdString(hostile_json::empty_questions(100'000));
        // A non-success status shows the raw start of the body, with the status code, instead of
        // parsing it.
        QTest::newRow("refusal with a deep error")
            << 400 << R"({"success": false, "error": )" << deep
            << R"(🔐 Security error: HTTP Error 400: {"success": false, "error": [[[[)";
        // With status 200, the body is parsed, and a bound that is exceeded makes the whole reply
        // count as invalid JSON.
        QTest::newRow("sign-in with a deep user")
            << 200 << R"({"success": true, "user": )" << deep
            << "🔐 Security error: Invalid JSON response from server";
        QTest::newRow("success false with a deep error")
            << 200 << R"({"success": false, "error": )" << deep
            << "🔐 Security error: Invalid JSON response from server";
        QTest::newRow("sign-in with a user of too many values")
            << 200 << R"({"success": true, "user": )" << many
            << "🔐 Security error: Invalid JSON response from server";
    }
    void hostile_replies_are_refused() {
        QFETCH(int, status);
        QFETCH(QString, members);
        QFETCH(QByteArray, value);
        QFETCH(QString, shown);
        TestHttpsServer server;
        server.set_reply({status, members.toStdString() + value.toStdString() + "}"});
        LoginFixture fixture(server.url(QStringLiteral("/")));
        SecureLoginDialog& dialog = fixture.dialog;
        QSignalSpy signed_in(&dialog, &SecureLoginDialog::login_successful);
        dialog.email_input->setText(QStringLiteral("me@example.com"));
        dialog.password_input->setText(QStringLiteral("Secret1!pw"));
        dialog.login_button->click();
        wait_for_answer(dialog);
        QVERIFY2(dialog.status_label->text().startsWith(shown),
                 qPrintable(dialog.status_label->text().left(500)));
        // Even when the body is quoted, the status text stays under 400 characters.
        QVERIFY(dialog.status_label->text().size() < 400);
        QCOMPARE(signed_in.size(), 0);
        QVERIFY(!dialog.user_data);
        // A refused reply counts as one failed sign-in attempt.
        QCOMPARE(dialog.failed_attempts, 1);
    }

    // The server's text keeps out of the dialog's own line and leaves the form its room.
    void a_hostile_failure_text_is_isolated_and_cut_data() {
        // Each row's text begins with U+202E. The shown text lacks it, so the dialog removes that
        // character from server text.
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        const QString words = QStringLiteral("wrong ").repeated(80'000);
        // 80,000 repetitions of a six-character word make 480,000 characters, and only the first
        // 300 are kept.
        QTest::newRow("480,000 characters") << QStringLiteral("\u202E") + words << words.left(300);
        // Each of the 300 lines starts with U+202E. Only three lines are kept, with no override
        // character left in them.
        QTest::newRow("300 lines") << QStringLiteral("\u202Ewrong\n").repeated(300)
                                   << QStringLiteral("wrong\nwrong\nwrong");
        // 16 MiB minus 1024 gives 16,776,192 x characters with no space or newline to break at.
        // They are still cut to 300.
        QTest::newRow("16 MiB without break points")
            << QStringLiteral("\u202E") + QString((qsizetype(16) << 20) - 1024, u'x')
            << QString(300, u'x');
    }
    void a_hostile_failure_text_is_isolated_and_cut() {
        QFETCH(QString, error);
        QFETCH(QString, shown);
        LoginFixture fixture;
        SecureLoginDialog& dialog = fixture.dialog;
        dialog.handle_secure_login_response({{"success", false}, {"error", error.toStdString()}});
        // The ellipsis marks the cut, and the attempts line follows on its own line after it.
        QCOMPARE(dialog.status_label->text(), shown + QStringLiteral("…\n🔄 4 attempts remaining"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // However long the server's text, the tab widget keeps at least its minimum height, so the
        // form stays usable.
        QVERIFY(dialog.tab_widget->height() >= dialog.tab_widget->minimumSizeHint().height());
    }

    // Each kind of sign-in failure adds one attempt. After five failures the remaining-attempts
    // line is no longer shown, and the count keeps growing.
    void login_replies_count_attempts() {
        LoginFixture fixture;
        SecureLoginDialog& dialog = fixture.dialog;
        const Json unverified{{"success", false},
                              {"error", "Please VERIFY your email address first"}};
        // An error mentioning verification, in any case, adds a hint to resend the verification
        // e-mail.
        dialog.handle_secure_login_response(unverified);
        QCOMPARE(dialog.status_label->text(),
                 QStringLiteral("Please VERIFY your email address first\n💡 Click 'Resend "
                                "Verification' if you need a new verification email.\n🔄 4 "
                                "attempts remaining"));
        // A request error counts as well. Together with the empty reply that follows, it brings
        // the count to 3, so 2 attempts remain.
        dialog.handle_secure_error(QStringLiteral("Request timeout. Please try again."));
        // An empty object has no success member, so the dialog shows its own default error.
        dialog.handle_secure_login_response(Json::object());
        QCOMPARE(dialog.status_label->text(),
                 QStringLiteral("Authentication failed\n🔄 2 attempts remaining"));
        // A success value of 0 is treated as failure.
        dialog.handle_secure_login_response({{"success", 0}, {"error", "No"}});
        dialog.handle_secure_login_response({{"success", 0}, {"error", "No"}});
        // These two replies bring the count to 5, and the status shows only the server's text.
        QCOMPARE(dialog.status_label->text(), QStringLiteral("No"));
        QCOMPARE(dialog.failed_attempts, 5);
        dialog.handle_secure_login_response({{"success", 0}, {"error", "Again"}});
        QCOMPARE(dialog.status_label->text(), QStringLiteral("Again"));
        // An error that is not text leaves the status as it was, but counts.
        dialog.handle_secure_login_response({{"success", false}, {"error", nullptr}});
        // A null error leaves the earlier status in place, but the attempt still counts.
        QCOMPARE(dialog.status_label->text(), QStringLiteral("Again"));
        QCOMPARE(dialog.failed_attempts, 7);
        // Even after seven failures, the dialog has not been accepted.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // A success reply emits the user, resets the attempt count and accepts the dialog. A missing
    // user member is emitted as an empty object.
    void successful_login_emits_the_user_and_accepts() {
        LoginFixture fixture;
        SecureLoginDialog& dialog = fixture.dialog;
        dialog.failed_attempts = 3;
        QSignalSpy signed_in(&dialog, &SecureLoginDialog::login_successful);
        dialog.handle_secure_login_response({{"success", true}});
        QCOMPARE(signed_in.size(), 1);
        QCOMPARE(signed_in[0][0].value<Json>(), Json::object());
        QCOMPARE(dialog.failed_attempts, 0);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        LoginFixture second;
        QSignalSpy second_signed_in(&second.dialog, &SecureLoginDialog::login_successful);
        const Json user{{"email", "me@example.com"}, {"plan", "free"}};
        // A non-empty string as success counts as success, and the user object is kept in
        // user_data as well as emitted.
        second.dialog.handle_secure_login_response({{"success", "yes"}, {"user", user}});
        QCOMPARE(second_signed_in[0][0].value<Json>(), user);
        QCOMPARE(*second.dialog.user_data, user);
    }

    // Each handler's matching ignores case. "already verified" is checked before "not found". A
    // non-text error is written out for sign-up but leaves the recovery label unchanged.
    void other_replies_data() {
        QTest::addColumn<int>("slot"); // 0 sign-up, 1 recovery, 2 verification
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("sign-up refused") << 0 << R"({"success": false, "error": "Taken"})"
                                         << "❌ Taken";
        QTest::newRow("sign-up default") << 0 << R"({})"
                                         << "❌ Registration failed";
        QTest::newRow("sign-up error not text") << 0 << R"({"error": 42})"
                                                << "❌ 42";
        QTest::newRow("recovery sent")
            << 1 << R"({"success": true})"
            << "✅ Password reset email sent successfully!\n📧 Please check your email for further "
               "instructions.\n🔒 The reset link will expire in 15 minutes for security.";
        QTest::newRow("recovery not found in capitals")
            << 1 << R"({"error": "Email NOT FOUND"})"
            << "❌ Email address not found in our system.\n💡 Please check your email or create a "
               "new account.";
        QTest::newRow("recovery default") << 1 << R"({"success": false})"
                                          << "❌ Failed to send password reset email";
        QTest::newRow("recovery error not text") << 1 << R"({"error": null})"
                                                 << "before";
        QTest::newRow("verification sent")
            << 2 << R"({"success": 1})"
            << "✅ Verification email sent successfully!\n📧 Please check your email and click the "
               "verification link.\n💡 Check your spam folder if you don't see it.";
        QTest::newRow("already verified wins over not found")
            << 2 << R"({"error": "Not found, or already verified"})"
            << "✅ Your account is already verified!\n🔓 You can now login normally.";
        QTest::newRow("verification not found")
            << 2 << R"({"error": "Email address not found"})"
            << "❌ Email address not found.\n💡 Please sign up first or check your email address.";
        QTest::newRow("verification default") << 2 << R"({})"
                                              << "❌ Failed to send verification email";
    }
    void other_replies() {
        QFETCH(int, slot);
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        LoginFixture fixture;
        SecureLoginDialog& dialog = fixture.dialog;
        // The recovery handler writes to its own label; sign-up and verification write to the
        // login status label.
        QLabel* label = slot == 1 ? dialog.recovery_status : dialog.status_label;
        label->setText(QStringLiteral("before"));
        // The UI is disabled first, so the check below shows that every handler enables it again.
        dialog.set_ui_enabled(false);
        const Json response = Json::parse(reply.toStdString());
        if (slot == 0)
            dialog.handle_secure_signup_response(response);
        else if (slot == 1)
            dialog.handle_password_reset_response(response);
        else
            dialog.handle_verification_response(response);
        QCOMPARE(label->text(), shown);
        QVERIFY(dialog.tab_widget->isEnabled());
        // These handlers never touch the sign-in attempt count.
        QCOMPARE(dialog.failed_attempts, 0);
    }

    // Disabling the UI reaches every input and button on all three pages, the back button
    // included. Enabling it again restores them.
    void ui_enabling_covers_every_input() {
        LoginFixture fixture;
        SecureLoginDialog& dialog = fixture.dialog;
        dialog.set_ui_enabled(false);
        for (QWidget* input : std::initializer_list<QWidget*>{
                 dialog.email_input, dialog.password_input, dialog.login_button,
                 dialog.remember_checkbox, dialog.forgot_password_button,
                 dialog.resend_verification_button, dialog.signup_email_input,
                 dialog.signup_password_input, dialog.confirm_password_input, dialog.signup_button,
                 dialog.terms_checkbox, dialog.recovery_email_input, dialog.recovery_button,
                 button_with_text(dialog, QStringLiteral("← Back to Login"))})
            QVERIFY(!input->isEnabled());
        dialog.set_ui_enabled(true);
        QVERIFY(button_with_text(dialog, QStringLiteral("← Back to Login"))->isEnabled());
    }
};

QTEST_MAIN(TestSecureLoginDialog)
#include "test_secure_login_dialog.moc"
