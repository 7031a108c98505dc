#include "BoundedReply.h"
#include "EndlessHeadersProcess.h"
#include "ProcessMemory.h"
#include "SecureAPIWorker.h"
#include "TestHttpsServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace {

// Runs the worker to its end and returns its one outcome as "signal: argument".
QString outcome_of(SecureAPIWorker& worker) {
    QSignalSpy answers(&worker, &SecureAPIWorker::response_received);
    QSignalSpy failures(&worker, &SecureAPIWorker::error_occurred);
    worker.start();
    worker.wait();
    if (answers.count() + failures.count() != 1)
        return QStringLiteral("%1 answers and %2 failures")
            .arg(answers.count())
            .arg(failures.count());
    if (answers.count() == 1)
        return "response_received: " +
               QString::fromStdString(answers.at(0).at(0).value<Json>().dump());
    return "error_occurred: " + failures.at(0).at(0).toString();
}

// The one request the server got; a request named after the count when there were others.
TestHttpsServer::Request only_request(const TestHttpsServer& server) {
    const auto requests = server.requests();
    if (requests.size() == 1)
        return requests.front();
    return {std::to_string(requests.size()) + " requests", {}, {}, {}};
}

// Against a server that holds its answer, or a time-out, of a minute: an outcome before half of
// it did not wait it out, however busy the machine.
constexpr qint64 before_a_minute_is_half_over_ms = 30000;

enum class Trouble { SilentServer, UntrustedCertificate, RefusedPort };

// What /proc tells of the processes this one started that run the https request program: the
// command line and the environment of each, as their bytes.
QList<QByteArray> request_programs_seen_from_outside() {
    QList<QByteArray> seen;
    const QByteArray own_pid = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...", the name cut to 15 characters.
        const QByteArray fields = stat.readAll();
        const QList<QByteArray> after_name = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
        if (!fields.contains("(quorvane-https-)") || after_name.value(1) != own_pid)
            continue;
        QByteArray shown;
        for (const char* file : {"/cmdline", "/environ"}) {
            QFile readable("/proc/" + pid + file);
            if (readable.open(QIODevice::ReadOnly))
                shown += readable.readAll();
        }
        seen.append(shown);
    }
    return seen;
}

} // namespace

Q_DECLARE_METATYPE(Trouble)

class TestSecureAPIWorker : public QObject {
    Q_OBJECT

private slots:
    void statuses_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("content_type");
        QTest::addColumn<QString>("expected");
        const QString json = "application/json";
        QTest::newRow("200 keeps key order")
            << 200 << R"({"success":true,"user":{"email":"a@b.c","active":true}})" << json
            << R"(response_received: {"success":true,"user":{"email":"a@b.c","active":true}})";
        QTest::newRow("201") << 201 << R"({"message":"created"})" << json
                             << R"(response_received: {"message":"created"})";
        QTest::newRow("204 empty body") << 204 << "" << json << "error_occurred: HTTP Error 204: ";
        QTest::newRow("400 with error") << 400 << R"({"error":"Invalid email","code":7})" << json
                                        << "error_occurred: HTTP Error 400: Invalid email";
        QTest::newRow("401 error not text")
            << 401 << R"({"error":{"why":"expired"}})" << json
            << R"(error_occurred: HTTP Error 401: {"why":"expired"})";
        QTest::newRow("404 without error")
            << 404 << R"({"detail": "no route"})" << json
            << R"(error_occurred: HTTP Error 404: {"detail": "no route"})";
        QTest::newRow("409 array body")
            << 409 << "[1, 2]" << json << "error_occurred: HTTP Error 409: [1, 2]";
        QTest::newRow("407 is an HTTP error, not a network one")
            << 407 << R"({"error":"Proxy login needed"})" << json
            << "error_occurred: HTTP Error 407: Proxy login needed";
        QTest::newRow("long error cut to its start")
            << 502 << QString(5000, 'x') << "text/plain"
            << "error_occurred: HTTP Error 502: " + QString(200, 'x') +
                   "… (5000 characters in all)";
        QTest::newRow("500 plain text") << 500 << "Internal failure"
                                        << "text/plain"
                                        << "error_occurred: HTTP Error 500: Internal failure";
        QTest::newRow("200 not JSON") << 200 << "<html>"
                                      << "text/html"
                                      << "error_occurred: Invalid JSON response from server";
        QTest::newRow("200 empty")
            << 200 << "" << json << "error_occurred: Invalid JSON response from server";
        QTest::newRow("200 not an object")
            << 200 << "[1]" << json << "error_occurred: Invalid JSON response from server";
    }
    void statuses() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, content_type);
        QFETCH(QString, expected);
        TestHttpsServer server;
        server.set_reply({status, body.toStdString(), content_type.toStdString()});
        SecureAPIWorker worker(server.url("/api/login"), "POST", Json{{"email", "a@b.c"}});
        QCOMPARE(outcome_of(worker), expected);
    }

    void time_outs_that_are_not_positive_are_refused_data() {
        QTest::addColumn<int>("timeout");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -1;
    }
    void time_outs_that_are_not_positive_are_refused() {
        QFETCH(int, timeout);
        TestHttpsServer server;
        server.set_reply({200, "{}"});
        SecureAPIWorker worker(server.url("/api/login"), "POST", Json::object(), {}, timeout);
        QCOMPARE(outcome_of(worker),
                 QString("error_occurred: Unexpected error: The time-out must be a positive "
                         "number of seconds"));
        QVERIFY(server.requests().empty());
    }

    // 4294968 s in milliseconds wraps to 704 ms in an int, shorter than the server's delay.
    void a_huge_time_out_is_not_wrapped_into_a_short_one() {
        TestHttpsServer server;
        server.set_reply({200, "{}", "application/json", std::chrono::milliseconds(1500)});
        SecureAPIWorker worker(server.url(), "GET", Json(), {}, 4294968);
        QCOMPARE(outcome_of(worker), QString("response_received: {}"));
    }

    // Each ends long before the server would stop on its own. A cap is passed long before the
    // time-outs (a minute without data, three for the whole), however slow the machine; the
    // dripping server holds its answer for a minute, of which the deadline waits out nothing.
    void hostile_servers_are_cut_off_data() {
        QTest::addColumn<TestHttpsServer::Reply>("reply");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("deadline"); // milliseconds; 0 for three time-outs
        const QString too_large = "error_occurred: Network error: The answer is larger than 16 MiB";
        // Each wait is shorter than the time-out: only the deadline ends it.
        QTest::newRow("a byte every 100 ms")
            << TestHttpsServer::dripping_reply()
            << "error_occurred: Request timeout. Please try again." << 500;
        QTest::newRow("endless body") << TestHttpsServer::endless_reply() << too_large << 0;
        // Read whole and refused as not JSON when the cap on the arriving body is gone.
        QTest::newRow("17 MB body of no declared length")
            << TestHttpsServer::undeclared_oversized_reply() << too_large << 0;
        QTest::newRow("50 MB body") << TestHttpsServer::oversized_reply() << too_large << 0;
        QTest::newRow("50 MB error body")
            << TestHttpsServer::oversized_reply(400) << too_large << 0;
    }
    void hostile_servers_are_cut_off() {
        QFETCH(TestHttpsServer::Reply, reply);
        QFETCH(QString, expected);
        QFETCH(int, deadline);
        TestHttpsServer server;
        server.set_reply(reply);
        SecureAPIWorker worker(server.url("/api/login"), "POST", Json::object(), {}, 60);
        if (deadline > 0)
            worker.set_deadline(std::chrono::milliseconds(deadline));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(outcome_of(worker), expected);
        QVERIFY2(timer.elapsed() < before_a_minute_is_half_over_ms,
                 qPrintable(QString::number(timer.elapsed())));
    }

    // Qt keeps an answer's headers whole until they end: however many come, the request ends
    // with a failure that says so, long before its time-outs, and this process barely grows.
    void endless_headers_are_cut_off() {
        EndlessHeadersProcess server;
        QVERIFY(!server.url("/api/login").isEmpty());
        SecureAPIWorker worker(server.url("/api/login"), "POST", Json{{"email", "a@b.c"}}, {}, 60);
        QString outcome;
        const long long growth_kb =
            process_memory::peak_growth_kb([&] { outcome = outcome_of(worker); });
        QCOMPARE(outcome, QString("error_occurred: Network error: The answer's headers are larger "
                                  "than 32 MiB"));
        QVERIFY2(growth_kb >= 0 && growth_kb < 50 * 1024, qPrintable(QString::number(growth_kb)));
        // The bound was met by the headers, not by the request's own needs.
        const qint64 sent = server.stop();
        QVERIFY2(sent > BoundedReply::max_header_bytes, qPrintable(QString::number(sent)));
    }

    // The request, a password in its body, reaches the program that makes it through a socket
    // pair: never its command line or environment, which other processes of the user may read.
    void the_password_is_never_in_a_command_line_or_environment() {
        const QByteArray password = "Pässword-7f3a91";
        auto server = std::make_unique<TestHttpsServer>();
        server->set_reply({200, "{}", "application/json", std::chrono::minutes(10)});
        SecureAPIWorker worker(server->url("/api/login"), "POST",
                               Json{{"password", password.toStdString()}}, {}, 60);
        worker.start();
        QVERIFY(QTest::qWaitFor([&] { return !server->requests().empty(); }, 120000));
        QVERIFY(QByteArray::fromStdString(server->requests().front().body).contains(password));
        const QList<QByteArray> seen = request_programs_seen_from_outside();
        // The delayed answer goes out as the server stops.
        server.reset();
        worker.wait();
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen.front().contains("quorvane-https-request"));
        QVERIFY(!seen.front().contains(password));
    }

    // Passwords never travel in clear text, neither directly nor through a redirect.
    void plain_http_is_never_used_data() {
        QTest::addColumn<bool>("redirected");
        QTest::addColumn<QString>("expected");
        QTest::newRow("http address")
            << false
            << R"(error_occurred: Network error: Only https addresses are accepted, not "%1")";
        // %2: the plain server's port, %3: the https server's
        QTest::newRow("redirect to http")
            << true
            << "error_occurred: Network error: Redirect to http://127.0.0.1:%2 refused: the "
               "request carries a password or token, which go to https://127.0.0.1:%3 only";
    }
    void plain_http_is_never_used() {
        QFETCH(bool, redirected);
        QFETCH(QString, expected);
        QTcpServer plain;
        QVERIFY(plain.listen(QHostAddress::LocalHost));
        const QString plain_url = QString("http://127.0.0.1:%1/api/login").arg(plain.serverPort());
        TestHttpsServer server;
        TestHttpsServer::Reply moved{307, "Moved"};
        moved.headers = {{"Location", plain_url.toStdString()}};
        server.set_reply(moved);
        SecureAPIWorker worker(redirected ? server.url("/api/login") : plain_url, "POST",
                               Json{{"password", "secret"}}, {}, 60);
        QCOMPARE(outcome_of(worker), QString(expected)
                                         .replace("%1", plain_url)
                                         .replace("%2", QString::number(plain.serverPort()))
                                         .replace("%3", QString::number(server.port())));
        // The request's process has ended: a connection it made would be waiting by now.
        QVERIFY(!plain.waitForNewConnection(0));
    }

    // A sign-in redirected with its body (307) goes on within its origin alone: the password
    // reaches no other scheme, host or port.
    void credentials_stay_within_their_origin_data() {
        QTest::addColumn<QString>("target"); // %1: the origin's port, %2: another server's
        QTest::addColumn<QString>("expected");
        const QString refused = "error_occurred: Network error: Redirect to %1 refused: the "
                                "request carries a password or token, which go to "
                                "https://127.0.0.1:%2 only";
        QTest::newRow("another host")
            << "https://localhost:%1/api/next" << refused.arg("https://localhost:%1", "%1");
        QTest::newRow("another port")
            << "https://127.0.0.1:%2/api/next" << refused.arg("https://127.0.0.1:%2", "%1");
        QTest::newRow("plain http, same host and port")
            << "http://127.0.0.1:%1/api/next" << refused.arg("http://127.0.0.1:%1", "%1");
        QTest::newRow("the same origin") << "https://127.0.0.1:%1/api/next"
                                         << R"(response_received: {"next":true})";
    }
    void credentials_stay_within_their_origin() {
        QFETCH(QString, target);
        QFETCH(QString, expected);
        TestHttpsServer origin;
        TestHttpsServer other;
        const auto ports = [&](const QString& text) {
            return QString(text)
                .replace("%1", QString::number(origin.port()))
                .replace("%2", QString::number(other.port()));
        };
        TestHttpsServer::Reply moved{307, "Moved"};
        // Qt 6.4 at times fails a 307 whose request it sends again on the same connection.
        moved.headers = {{"Location", ports(target).toStdString()}, {"Connection", "close"}};
        origin.set_reply(moved);
        for (TestHttpsServer* server : {&origin, &other})
            server->set_reply_at("/api/next", {200, R"({"next":true})"});
        SecureAPIWorker worker(origin.url("/api/login"), "POST", Json{{"password", "secret"}}, {},
                               60);
        QCOMPARE(outcome_of(worker), ports(expected));
        const std::size_t followed = origin.requests().size() - 1 + other.requests().size();
        QCOMPARE(followed, std::size_t(expected.startsWith("response_received") ? 1 : 0));
    }

    void address_alone_makes_a_get_with_default_headers() {
        TestHttpsServer server;
        server.set_reply({200, "{}"});
        SecureAPIWorker worker(server.url("/api/status"));
        QCOMPARE(worker.timeout, 30);
        QCOMPARE(outcome_of(worker), QString("response_received: {}"));
        const auto request = only_request(server);
        QCOMPARE(request.method, std::string("GET"));
        QCOMPARE(request.path, std::string("/api/status"));
        QCOMPARE(request.header("Content-Type"), std::string("application/json"));
        QCOMPARE(request.header("User-Agent"), std::string("KestovaApp/1.0"));
        const QString id = QString::fromStdString(request.header("X-Request-ID"));
        QVERIFY2(QRegularExpression("^[0-9a-f]{16}$").match(id).hasMatch(), qPrintable(id));
        QCOMPARE(id, worker.headers.at(2).second);
        QVERIFY(SecureAPIWorker(server.url()).headers.at(2).second != id);
    }

    void caller_headers_replace_the_defaults_data() {
        QTest::addColumn<SecureAPIWorker::Headers>("headers");
        QTest::addColumn<bool>("defaults_sent");
        QTest::newRow("own headers") << SecureAPIWorker::Headers{{"X-Client", "tests"}} << false;
        QTest::newRow("empty counts as none") << SecureAPIWorker::Headers{} << true;
    }
    void caller_headers_replace_the_defaults() {
        QFETCH(SecureAPIWorker::Headers, headers);
        QFETCH(bool, defaults_sent);
        TestHttpsServer server;
        server.set_reply({200, "{}"});
        SecureAPIWorker worker(server.url(), "GET", Json(), headers);
        outcome_of(worker);
        const auto request = only_request(server);
        QCOMPARE(request.header("X-Request-ID").empty(), !defaults_sent);
        QCOMPARE(request.header("User-Agent") == "KestovaApp/1.0", defaults_sent);
        QCOMPARE(request.header("X-Client") == "tests", !defaults_sent);
    }

    void post_bodies_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<Json>("data");
        QTest::addColumn<QString>("expected_body");
        QTest::newRow("keys in the caller's order")
            << "post" << Json{{"password", "pässword"}, {"email", "a@b.c"}, {"remember", true}}
            << R"({"password":"pässword","email":"a@b.c","remember":true})";
        QTest::newRow("no data") << "POST" << Json() << "";
    }
    void post_bodies() {
        QFETCH(QString, method);
        QFETCH(Json, data);
        QFETCH(QString, expected_body);
        TestHttpsServer server;
        server.set_reply({200, "{}"});
        SecureAPIWorker worker(server.url("/api/signup"), method, data);
        outcome_of(worker);
        const auto request = only_request(server);
        QCOMPARE(request.method, std::string("POST"));
        QCOMPARE(QString::fromStdString(request.body), expected_body);
    }

    void other_methods_are_sent_as_themselves() {
        TestHttpsServer server;
        server.set_reply({200, "{}"});
        SecureAPIWorker worker(server.url(), "put");
        QCOMPARE(outcome_of(worker), QString("response_received: {}"));
        QCOMPARE(only_request(server).method, std::string("PUT"));
    }

    void transport_failures_data() {
        QTest::addColumn<Trouble>("trouble");
        QTest::addColumn<QString>("expected_start");
        QTest::newRow("time-out") << Trouble::SilentServer
                                  << "error_occurred: Request timeout. Please try again.";
        QTest::newRow("untrusted certificate")
            << Trouble::UntrustedCertificate
            << "error_occurred: SSL certificate verification failed.";
        QTest::newRow("refused port") << Trouble::RefusedPort << "error_occurred: Network error: ";
    }
    void transport_failures() {
        QFETCH(Trouble, trouble);
        QFETCH(QString, expected_start);
        std::unique_ptr<TestHttpsServer> server;
        QString url = QStringLiteral("https://127.0.0.1:%1/").arg(TestHttpsServer::unused_port());
        if (trouble != Trouble::RefusedPort) {
            server = std::make_unique<TestHttpsServer>(
                trouble == Trouble::SilentServer ? TestHttpsServer::Certificate::Trusted
                                                 : TestHttpsServer::Certificate::Untrusted);
            server->set_reply({200, "{}", "application/json", std::chrono::seconds(10)});
            url = server->url();
        }
        // Only the silent server waits out its time-out; the others end on their own, however
        // long a busy machine takes to get there.
        const int timeout = trouble == Trouble::SilentServer ? 1 : 60;
        SecureAPIWorker worker(url, "POST", Json{{"email", "a@b.c"}}, {}, timeout);
        const QString outcome = outcome_of(worker);
        QVERIFY2(outcome.startsWith(expected_start), qPrintable(outcome));
    }
};

QTEST_GUILESS_MAIN(TestSecureAPIWorker)
#include "test_secure_api_worker.moc"
