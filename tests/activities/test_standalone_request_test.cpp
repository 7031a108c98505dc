/*
 * Tests the main window's request path end to end: the checks that refuse a message before any
 * worker exists, the request the worker sends to the proxy address, how replies and failures are
 * written into the response area and status bar, sign-out and sign-in through a registered dialog
 * factory, plain-text display of server text, and cutting outside text of any size to its widget's
 * room. UserDialogs runs in test mode for the whole case, so message boxes are collected for
 * take_boxes; cleanup then clears the dialog factory and requires that every box a test caused was
 * taken.
 */
#include "EnhancedUnifiedQuorvane.h"
#include "HostileMarkup.h"
#include "SecureAPIWorker.h"
#include "ShownText.h"
#include "SignInDialogRegistry.h"
#include "TestHttpsServer.h"
#include "ThreadTime.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>

namespace {

// Refusals and failures written into response_text begin with this mark and a space; the status
// bar shows the same text without it.
const QString cross = QStringLiteral("\u274C ");

// Stands in for the sign-in dialog without showing anything: with a user it signs in, without one
// it is refused.
struct SignInFake : StandaloneSignInDialog {
    SignInFake(OnLogin on_login, std::optional<Json> user)
        : on_login_(std::move(on_login))
        , user_(std::move(user)) {}
    // The login callback runs before Accepted is returned, so the window already holds the user
    // when run returns.
    int run() override {
        if (!user_)
            return QDialog::Rejected;
        on_login_(*user_);
        return QDialog::Accepted;
    }
    // Kept as given by the factory; it is called from run while the window waits on the dialog.
    OnLogin on_login_;
    std::optional<Json> user_;
};

// Registers a dialog that signs in user, or refuses when there is none; records its parent.
void register_sign_in_fake(std::optional<Json> user, QWidget** parent_seen) {
    // The lambda copies user and keeps only the pointer parent_seen, which each call overwrites;
    // that variable lives in the test, so cleanup must replace the factory before it goes out of
    // scope.
    SignInDialogRegistry::register_factory(
        [user, parent_seen](QWidget* parent, StandaloneSignInDialog::OnLogin on_login) {
            *parent_seen = parent;
            return std::make_unique<SignInFake>(std::move(on_login), user);
        });
}

// Signs in through the success handler directly, so no dialog factory is needed.
std::unique_ptr<EnhancedUnifiedQuorvane> signed_in_window(const Json& user) {
    auto window = EnhancedUnifiedQuorvane::create();
    window->handle_secure_login_success(user);
    return window;
}

// Sends message and waits for the outcome; the send control is disabled in between.
bool send_and_wait(EnhancedUnifiedQuorvane& window, const QString& message) {
    // A refused message leaves the button enabled right after this call, so false means no worker
    // was started; otherwise the button turning enabled again marks the outcome as handled, waited
    // for up to 20 s.
    window.send_secure_message(message);
    if (window.send_button->isEnabled())
        return false;
    return QTest::qWaitFor([&] { return window.send_button->isEnabled(); }, 20000);
}

} // namespace

class TestStandaloneRequestTest : public QObject {
    Q_OBJECT

private slots:
    // Called once before any test, so every box from later tests is recorded rather than shown.
    void initTestCase() { UserDialogs::begin_test_mode(); }

    void cleanup() {
        // An empty factory means no dialog is registered, which the last test relies on; it also
        // keeps a fake from pointing at a finished test's parent_seen.
        SignInDialogRegistry::register_factory({});
        QCOMPARE(UserDialogs::take_boxes().size(), size_t(0));
    }

    // Each row passes every check before its refusal and fails exactly that one, so the rows
    // together fix the order: message, sign-in, address present, https address, https proxy
    // address.
    void refusals_in_check_order_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<Json>("user");
        QTest::addColumn<QString>("typed_url");
        QTest::addColumn<QString>("proxy_url");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("stored_url");
        const Json user = {{"email", "a@b.c"}, {"id", 1}};
        const QString https = "https://127.0.0.1:1/api/gemini-proxy";
        const QString kept = QStringLiteral(QUORVANE_BACKEND_URL);
        QTest::newRow("empty message first")
            << "" << Json() << "http://x" << https << "Please enter a message" << kept;
        // Two spaces pass the empty-message check untrimmed and are then refused for the missing
        // sign-in.
        QTest::newRow("spaces are a message, not signed in")
            << "  " << Json() << https << https << "Please login first" << kept;
        // An empty user object counts as not signed in, like no user at all.
        QTest::newRow("empty user record")
            << "hi" << Json::object() << https << https << "Please login first" << kept;
        QTest::newRow("address of spaces")
            << "hi" << user << "   " << https << "Please enter API URL"
            << "";
        QTest::newRow("plain scheme") << "hi" << user << " http://127.0.0.1/x " << https
                                      << "API URL must use HTTPS for security"
                                      << "http://127.0.0.1/x";
        QTest::newRow("capital scheme") << "hi" << user << "HTTPS://127.0.0.1/x" << https
                                        << "API URL must use HTTPS for security"
                                        << "HTTPS://127.0.0.1/x";
        // The typed address passes; the refusal comes from the address the request is actually
        // posted to.
        QTest::newRow("address posted to is not encrypted")
            << "hi" << user << https << "http://127.0.0.1:1/api/gemini-proxy"
            << "API URL must use HTTPS for security" << https;
    }
    void refusals_in_check_order() {
        QFETCH(QString, message);
        QFETCH(Json, user);
        QFETCH(QString, typed_url);
        QFETCH(QString, proxy_url);
        QFETCH(QString, refusal);
        QFETCH(QString, stored_url);
        auto window = EnhancedUnifiedQuorvane::create();
        if (!user.is_null())
            window->handle_secure_login_success(user);
        window->url_input->setText(typed_url);
        window->gemini_api_url = proxy_url;
        window->send_secure_message(message);
        QCOMPARE(window->response_text->toPlainText(), cross + refusal);
        QCOMPARE(window->status_bar->currentMessage(), refusal);
        QCOMPARE(window->api_base_url, stored_url);
        // After any refusal the control is usable again and no worker was made.
        QVERIFY(window->send_button->isEnabled());
        QVERIFY(window->worker.isNull());
    }

    // The body's keys go in the order message, user_id, session_token; an absent id or token is
    // sent as null, and the message is sent as typed, markup and all.
    void request_goes_to_the_proxy_with_keys_in_order_data() {
        QTest::addColumn<Json>("user");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QString>("body");
        QTest::newRow("id and no token")
            << Json{{"email", "a@b.c"}, {"id", 7}} << std::optional<QString>()
            << R"({"message":"Hello <b>","user_id":7,"session_token":null})";
        QTest::newRow("no id, a token")
            << Json{{"email", "a@b.c"}} << std::optional<QString>("tok")
            << R"({"message":"Hello <b>","user_id":null,"session_token":"tok"})";
    }
    void request_goes_to_the_proxy_with_keys_in_order() {
        QFETCH(Json, user);
        QFETCH(std::optional<QString>, token);
        QFETCH(QString, body);
        TestHttpsServer server;
        server.set_reply({200, R"({"success":true,"response":"Hi","timestamp":"t1"})"});
        auto window = signed_in_window(user);
        window->session_token = token;
        window->gemini_api_url = server.url("/api/gemini-proxy");
        // What the address field holds decides nothing about where the request goes.
        window->url_input->setText(" https://elsewhere.invalid/api ");

        window->send_secure_message("Hello <b>");
        // Read before the event loop runs: the status and the disabled button are set during the
        // call itself, and the worker is made with a 45 s time-out.
        QCOMPARE(window->status_bar->currentMessage(),
                 QStringLiteral("\U0001F510 Sending secure request..."));
        QVERIFY(!window->send_button->isEnabled());
        QCOMPARE(window->worker->timeout, 45);
        QVERIFY(QTest::qWaitFor([&] { return window->send_button->isEnabled(); }, 20000));

        QCOMPARE(window->api_base_url, QString("https://elsewhere.invalid/api"));
        const auto requests = server.requests();
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(QString::fromStdString(requests[0].method), QString("POST"));
        QCOMPARE(QString::fromStdString(requests[0].path), QString("/api/gemini-proxy"));
        QCOMPARE(QString::fromStdString(requests[0].body), body);
        QCOMPARE(QString::fromStdString(requests[0].header("User-Agent")),
                 QString("KestovaApp/1.0"));
        QVERIFY(QRegularExpression("^[0-9a-f]{16}$")
                    .match(QString::fromStdString(requests[0].header("X-Request-ID")))
                    .hasMatch());
        // A success shows the header line, a date line from the timestamp, a blank line, then the
        // response.
        QCOMPARE(window->response_text->toPlainText(),
                 QStringLiteral("\u2705 Success! (Secure)\n\U0001F4C5 t1\n\nHi"));
        QCOMPARE(window->status_bar->currentMessage(),
                 QStringLiteral("\u2705 Request completed securely"));
    }

    // The worker's failure text, here built from the 502 reply's error field, is shown after the
    // request-failed prefix, with the cross in the response area only.
    void worker_failure_is_shown_with_its_prefix() {
        TestHttpsServer server;
        server.set_reply({502, R"({"error":"upstream down"})"});
        auto window = signed_in_window({{"id", 1}});
        window->gemini_api_url = server.url("/api/gemini-proxy");
        QVERIFY(send_and_wait(*window, "x"));
        const QString text =
            QStringLiteral("\U0001F510 Request failed: HTTP Error 502: upstream down");
        QCOMPARE(window->response_text->toPlainText(), cross + text);
        QCOMPARE(window->status_bar->currentMessage(), text);
    }

    // Rows show the reply rules: success is taken as true for true, 1 and "yes", and as false for
    // false, 0 or its absence; a response or timestamp that is not text is shown as its JSON text
    // with non-ASCII letters kept; an empty timestamp drops the date line; a non-object reply or a
    // missing error gives the unknown-error text.
    void reply_formatting_data() {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("status");
        const QString ok = QStringLiteral("\u2705 Success! (Secure)\n");
        const QString done = QStringLiteral("\u2705 Request completed securely");
        QTest::newRow("success alone")
            << Json{{"success", true}} << ok + "No response received" << done;
        QTest::newRow("timestamp and response")
            << Json{{"success", true}, {"response", "Text"}, {"timestamp", "2026-12-14"}}
            << ok + QStringLiteral("\U0001F4C5 2026-12-14\n\nText") << done;
        QTest::newRow("empty timestamp has no date line")
            << Json{{"success", 1}, {"response", "Text"}, {"timestamp", ""}} << ok + "Text" << done;
        QTest::newRow("response in its text form")
            << Json{{"success", "yes"}, {"response", {{"a", 1}}}, {"timestamp", 5}}
            << ok + QStringLiteral("\U0001F4C5 5\n\n{\"a\":1}") << done;
        QTest::newRow("response in its text form, letters beyond ASCII as they are")
            << Json{{"success", true}, {"response", {{"a", "Grüße ✓"}}}}
            << ok + QStringLiteral("{\"a\":\"Grüße ✓\"}") << done;
        QTest::newRow("false without error")
            << Json{{"success", false}} << cross + "Error: Unknown error occurred"
            << "Error: Unknown error occurred";
        QTest::newRow("absent success, error text")
            << Json{{"error", "quota"}} << cross + "Error: quota" << "Error: quota";
        QTest::newRow("zero is false, error not text")
            << Json{{"success", 0}, {"error", 429}} << cross + "Error: 429" << "Error: 429";
        QTest::newRow("not an object")
            << Json::array({1}) << cross + "Error: Unknown error occurred"
            << "Error: Unknown error occurred";
    }
    void reply_formatting() {
        QFETCH(Json, reply);
        QFETCH(QString, shown);
        QFETCH(QString, status);
        auto window = EnhancedUnifiedQuorvane::create();
        // Disabled first so the check below shows the handler enables the controls again whatever
        // the reply holds.
        window->set_ui_enabled(false);
        window->handle_secure_gemini_response(reply);
        QVERIFY(window->send_button->isEnabled());
        QCOMPARE(window->response_text->toPlainText(), shown);
        QCOMPARE(window->status_bar->currentMessage(), status);
    }

    // Sign-out clears the user, token and both text areas, then asks for a sign-in parented to the
    // window; this fake refuses it, so one warning box follows and the window is hidden.
    void sign_out_clears_then_a_refused_sign_in_closes_the_window() {
        QWidget* parent_seen = nullptr;
        register_sign_in_fake(std::nullopt, &parent_seen);
        auto window = signed_in_window({{"email", "a@b.c"}, {"id", 2}});
        window->session_token = "tok";
        window->input_text->setPlainText("typed");
        window->response_text->setPlainText("answer");
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // The fake's run returns at once, so everything below has happened by the time this call
        // returns.
        window->secure_logout();
        QCOMPARE(parent_seen, window.get());
        QVERIFY(!window->user_data);
        QVERIFY(!window->session_token);
        QCOMPARE(window->user_label->text(), QStringLiteral("\U0001F464 User: Not authenticated"));
        QCOMPARE(window->session_status->text(), QStringLiteral("\U0001F534 Offline"));
        QCOMPARE(window->session_status->styleSheet(), QString("color: #e74c3c; font-size: 12px;"));
        QVERIFY(window->input_text->toPlainText().isEmpty());
        QVERIFY(window->response_text->toPlainText().isEmpty());
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].icon, UserDialogs::Icon::Warning);
        QCOMPARE(boxes[0].title, QString("Security Notice"));
        QCOMPARE(boxes[0].text, QString("Authentication required to use the application."));
        QCOMPARE(boxes[0].parent, window.get());
        QVERIFY(!window->isVisible());
    }

    void accepted_sign_in_fills_the_user_lines_data() {
        QTest::addColumn<Json>("user");
        QTest::addColumn<QString>("user_line");
        QTest::newRow("with e-mail") << Json{{"email", "t@school.org"}, {"id", 3}}
                                     << QStringLiteral("\U0001F464 User: t@school.org");
        QTest::newRow("without e-mail")
            << Json{{"id", 3}} << QStringLiteral("\U0001F464 User: Unknown");
    }
    // The window is shown first, so still being visible at the end proves an accepted sign-in does
    // not close it.
    void accepted_sign_in_fills_the_user_lines() {
        QFETCH(Json, user);
        QFETCH(QString, user_line);
        QWidget* parent_seen = nullptr;
        register_sign_in_fake(user, &parent_seen);
        auto window = EnhancedUnifiedQuorvane::create();
        window->show();
        window->show_secure_login_dialog();
        // The whole record handed to the callback becomes user_data; with no e-mail the user line
        // reads Unknown.
        QCOMPARE(window->user_data, std::optional<Json>(user));
        QCOMPARE(window->user_label->text(), user_line);
        QCOMPARE(window->session_status->text(), QStringLiteral("\U0001F7E2 Online"));
        QVERIFY(window->isVisible());
    }

    // hostile_markup supplies the rows and the checks; each text is put into the e-mail together
    // with the probe's path, and the label must keep plain-text format and show the line unchanged
    // after painting.
    void user_line_shows_server_text_as_it_is_data() { hostile_markup::add_rows(); }
    void user_line_shows_server_text_as_it_is() {
        QFETCH(QString, text);
        const hostile_markup::FifoProbe probe;
        QVERIFY(probe.made());
        const QString email = probe.with_path(text);
        auto window = signed_in_window(Json{{"email", email.toStdString()}});
        QCOMPARE(window->user_label->textFormat(), Qt::PlainText);
        QCOMPARE(window->user_label->text(), QStringLiteral("\U0001F464 User: ") + email);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        hostile_markup::check_shown_literally(*window->user_label, probe);
    }

    void each_road_from_outside_is_cut_to_its_room_data() {
        QTest::addColumn<QString>("road");
        QTest::newRow("the reply's response") << "response";
        QTest::newRow("the reply's error") << "error";
        QTest::newRow("the worker's failure") << "failure";
        QTest::newRow("the e-mail") << "email";
    }

    // A text from outside of the largest size a reply has, without a place to break a line,
    // reaches each widget cut to the room of its place: the shown window is held under 200 ms in
    // any turn (its processor time), when the text comes and at each resize after.
    void each_road_from_outside_is_cut_to_its_room() {
        QFETCH(QString, road);
        // Made before the clock starts: the window's thread gets them as they are.
        const std::string text((std::size_t(16) << 20) - 1024, 'x');
        const Json reply = road == "response" ? Json{{"success", true}, {"response", text}}
                                              : Json{{"success", false}, {"error", text}};
        const QString failure = QString::fromStdString(text);
        const Json user = {{"email", text}};
        auto window = signed_in_window({{"email", "a@b.c"}, {"id", 1}});
        window->resize(800, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // A first paint before timing, so its cost is not counted in the turns measured below.
        window->grab();
        // Each road hands the same text to a different handler; the turn includes the events it
        // queues.
        double longest = thread_time::ms_of([&] {
            if (road == "failure")
                window->handle_secure_gemini_error(failure);
            else if (road == "email")
                window->handle_secure_login_success(user);
            else
                window->handle_secure_gemini_response(reply);
            QCoreApplication::processEvents();
        });
        for (const QSize size : {QSize(640, 480), QSize(1400, 900), QSize(800, 600)})
            longest = std::max(longest, thread_time::ms_of([&] {
                                   window->resize(size);
                                   QCoreApplication::processEvents();
                               }));
        // Twenty spare units leave room for the text a handler adds around the cut part, such as
        // the twenty units of the success header line; the status bar allows only the ellipsis
        // beyond its room.
        QVERIFY(window->response_text->toPlainText().size() <= ShownText::area.units + 20);
        QVERIFY(window->status_bar->currentMessage().size() <= ShownText::line.units + 1);
        QVERIFY(window->user_label->text().size() <= ShownText::line.units + 20);
        // Any run of x must end at the cut, with the ellipsis right after it, so no place shows
        // uncut text or a cut left unmarked.
        for (const QString& shown :
             {window->response_text->toPlainText(), window->status_bar->currentMessage(),
              window->user_label->text()})
            QVERIFY(!shown.contains(QStringLiteral("xxx")) ||
                    shown.endsWith(QStringLiteral("xxx…")));
        qInfo("longest turn of the window's thread: %.1f ms", longest);
        QVERIFY2(longest < thread_time::turn_bound_ms(200),
                 qPrintable(QStringLiteral("%1 ms").arg(longest)));
    }

    // With no factory registered, asking for a sign-in shows one box, taken here so cleanup
    // passes, and leaves nobody signed in.
    void without_a_registered_dialog_nobody_signs_in() {
        auto window = EnhancedUnifiedQuorvane::create();
        window->show_secure_login_dialog();
        QCOMPARE(UserDialogs::take_boxes().size(), size_t(1));
        QVERIFY(!window->user_data);
    }
};

// A full application rather than a guiless one, since the tests show, resize and paint widgets.
QTEST_MAIN(TestStandaloneRequestTest)
#include "test_standalone_request_test.moc"
