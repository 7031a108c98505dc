/*
 * Tests send_message_sync, the blocking call that posts a message to a proxy address and returns
 * the proxy's JSON reply or a failure record. Most tests start a TestHttpsServer with a scripted
 * Reply, call send_message_sync with the server's URL, and check the Json it returns. A 200 object
 * comes back unchanged. Anything else becomes an object with "success" false and an "error" whose
 * prefix names the kind of failure: "HTTP Error", "Request failed" or "Unexpected error". Other
 * tests check the bounds: the body and header caps, the time-outs, https only, and inputs refused
 * before anything is sent. Some of these go straight to BoundedReply and ProxyExchange.
 */
#include "BoundedReply.h"
#include "EndlessHeadersProcess.h"
#include "JsonKindError.h"
#include "NestedJson.h"
#include "ProcessMemory.h"
#include "ProxyExchange.h"
#include "ShownText.h"
#include "SyncRequest.h"
#include "TestHttpsServer.h"

#include <QElapsedTimer>
#include <QFloat16>
#include <QTcpServer>
#include <QTest>

using Reply = TestHttpsServer::Reply;

namespace {

// Every server URL in this file ends in this path, and request_carries_the_message_untrimmed
// checks that the request arrived at it.
const QString proxy_path = QStringLiteral("/api/gemini-proxy");

// A failure record holds exactly "success" false, then "error" beginning with prefix.
void verify_failure(const Json& result, const QString& prefix) {
    // A failed check here returns only from this helper; QTest still records the failure, and the
    // calling test goes on.
    QVERIFY2(result.is_object(), result.dump().c_str());
    QCOMPARE(result.size(), size_t(2));
    // The first member must be "success", so with exactly two members "error" is the second; the
    // dump comparisons in other tests depend on this order.
    QCOMPARE(result.begin().key(), std::string("success"));
    QCOMPARE(result["success"], Json(false));
    const QString error = QString::fromStdString(result["error"].get<std::string>());
    // Only the start is compared, so callers pass just the fixed prefix when the rest is parser
    // text they do not pin.
    QVERIFY2(error.startsWith(prefix), qPrintable(error));
}

} // namespace

// Each private slot runs as one test; a slot of the same name ending in _data fills that test's
// rows first, and QFETCH reads the current row's columns.
class TestSendMessageSync : public QObject {
    Q_OBJECT

private slots:
    // The result is dumped and compared byte for byte with the body sent, so member order, nesting
    // and non-ASCII text must all survive the round trip; the bodies are compact so that a dump
    // can equal them.
    void status_200_object_is_returned_unchanged() {
        QFETCH(QByteArray, body);
        TestHttpsServer server;
        server.set_reply({200, body.toStdString()});
        const Json result = send_message_sync(server.url(proxy_path), "Hello");
        QCOMPARE(QByteArray::fromStdString(result.dump()), body);
    }
    void status_200_object_is_returned_unchanged_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("success") << QByteArray(
            R"({"success":true,"response":"Hi","timestamp":"2026-01-01T10:00:00Z","error":null})");
        QTest::newRow("proxy failure, members in the proxy's order")
            << QByteArray(R"({"timestamp":"t","error":"quota","success":false,"extra":[1,2]})");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("non-ASCII text") << QByteArray(R"({"response":"Grüße ✓ 日本"})");
        // The outer object adds a level to those from nested_arrays(63); the "200 nested too deep"
        // row shows that the limit this stays within is 64 levels.
        QTest::newRow("nested as deep as allowed")
            << QByteArray::fromStdString(R"({"response":)" + nested_arrays(63) + "}");
    }

    // The spaces around null are accepted, and null is handed back as null rather than as a
    // failure record; Talvern, by contrast, reports a null reply as an error.
    void status_200_null_is_returned_as_null() {
        TestHttpsServer server;
        server.set_reply({200, " null\n"});
        QVERIFY(send_message_sync(server.url(proxy_path), "Hello").is_null());
    }

    void unusable_replies_give_failure_records() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected_error);
        // When exact is true the whole error must equal expected_error; when false, only its
        // prefix is checked, because parser or exception wording follows.
        QFETCH(bool, exact);
        TestHttpsServer server;
        server.set_reply({status, body.toStdString()});
        const Json result = send_message_sync(server.url(proxy_path), "Hello");
        verify_failure(result, expected_error);
        if (exact)
            QCOMPARE(QString::fromStdString(result["error"].get<std::string>()), expected_error);
    }
    void unusable_replies_give_failure_records_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected_error");
        QTest::addColumn<bool>("exact");
        const QByteArray reply = R"({"success":true,"response":"Hi"})";
        // Only status 200 is taken as a reply: a 201 with a valid body is still an HTTP error,
        // quoting the body.
        QTest::newRow("201 with a valid reply")
            << 201 << reply << QString("HTTP Error 201: ") + reply << true;
        QTest::newRow("204 without a body") << 204 << QByteArray() << "HTTP Error 204: " << true;
        QTest::newRow("404") << 404 << QByteArray("Not here") << "HTTP Error 404: Not here" << true;
        QTest::newRow("500 keeps a short body whole")
            << 500 << QByteArray(R"({"error":"boom"} and more)")
            << R"(HTTP Error 500: {"error":"boom"} and more)" << true;
        // 100000 bytes are cut to their first 200 characters, then "…" and the full length.
        QTest::newRow("500 cuts a long body to its start")
            << 500 << QByteArray(100000, 'x')
            << "HTTP Error 500: " + QString(200, 'x') + "… (100000 characters in all)" << true;
        // A character beyond 16 bits counts two units of the excerpt.
        QTest::newRow("500 keeps a body of emoji at the bound whole")
            << 500 << QByteArray("😀").repeated(100)
            << "HTTP Error 500: " + QStringLiteral("😀").repeated(100) << true;
        // Each of these characters is two UTF-16 units, so 101 of them make 202 units. The cut
        // keeps 200 units, which is 100 characters, and the count reports 202.
        QTest::newRow("500 cuts a body beyond 16 bits one past the bound")
            << 500 << QByteArray("𠀀").repeated(101)
            << "HTTP Error 500: " + QStringLiteral("𠀀").repeated(100) + "… (202 characters in all)"
            << true;
        QTest::newRow("407 is an HTTP error") << 407 << QByteArray("Proxy login needed")
                                              << "HTTP Error 407: Proxy login needed" << true;
        QTest::newRow("503 empty body") << 503 << QByteArray() << "HTTP Error 503: " << true;
        QTest::newRow("200 not JSON") << 200 << QByteArray("<html>") << "Request failed: " << false;
        QTest::newRow("200 empty body") << 200 << QByteArray() << "Request failed: " << false;
        // An exponent this large does not fit a double, so parsing fails instead of yielding a
        // number.
        QTest::newRow("200 number beyond a double")
            << 200 << QByteArray(R"({"success":true,"n":1E333332})") << "Request failed: " << false;
        QTest::newRow("200 nested too deep")
            << 200
            << QByteArray::fromStdString(R"({"success":true,"response":)" +
                                         nested_arrays(hostile_depth) + "}")
            << "Request failed: JSON nested deeper than 64 levels" << true;
        // A top-level value that parses but is not an object (array, string, number, boolean) is
        // refused with "Unexpected error"; null is handled separately above.
        QTest::newRow("200 array") << 200 << QByteArray("[]") << "Unexpected error: " << false;
        QTest::newRow("200 text") << 200 << QByteArray(R"("Hi")") << "Unexpected error: " << false;
        QTest::newRow("200 number") << 200 << QByteArray("42") << "Unexpected error: " << false;
        QTest::newRow("200 boolean") << 200 << QByteArray("true") << "Unexpected error: " << false;
    }

    // The parser's message quotes the token it stopped at, which may be the whole reply: the
    // failure keeps its start, cut to a box's room with "…", so whatever shows it stays cheap.
    void an_unreadable_reply_is_quoted_to_a_box_room() {
        TestHttpsServer server;
        // An opening quote followed by about 16 MiB of x (16 << 20 is 16777216, less 1024) and no
        // closing quote: an unterminated string that stays under the 16 MiB cap, so it reaches the
        // parser.
        server.set_reply({200, '"' + std::string((std::size_t(16) << 20) - 1024, 'x')});
        const Json result = send_message_sync(server.url(proxy_path), "Hello");
        const QString prefix = QStringLiteral("Request failed: ");
        verify_failure(result, prefix + "[json.exception.parse_error.101] parse error at line 1");
        const QString error = QString::fromStdString(result["error"].get<std::string>());
        QVERIFY2(error.contains("last read: '\"xxxx"), qPrintable(error));
        // The error holds the prefix plus exactly ShownText::box.units units of the parser's
        // message; the +1 is the "…", a single UTF-16 unit.
        QCOMPARE(error.size(), prefix.size() + ShownText::box.units + 1);
        QVERIFY(error.endsWith(QStringLiteral("…")));
    }

    void a_non_object_reply_names_the_kind_received() {
        TestHttpsServer server;
        server.set_reply({200, "[1]"});
        const Json result = send_message_sync(server.url(proxy_path), "Hello");
        QVERIFY(QString::fromStdString(result["error"].get<std::string>()).contains("array"));
    }

    void transport_failures_give_request_failed() {
        QFETCH(QString, url);
        // A time-out of 5 seconds bounds each case, including the refused connection.
        const Json result = send_message_sync(url, "Hello", 5);
        verify_failure(result, "Request failed: ");
    }
    void transport_failures_give_request_failed_data() {
        QTest::addColumn<QString>("url");
        // unused_port gives a port with nothing listening, so the connection is refused.
        QTest::newRow("refused")
            << QString("https://127.0.0.1:%1/api/gemini-proxy").arg(TestHttpsServer::unused_port());
        QTest::newRow("no scheme") << QString("127.0.0.1:1/api/gemini-proxy");
        QTest::newRow("unsupported scheme") << QString("gopher://127.0.0.1/api/gemini-proxy");
        QTest::newRow("no host") << QString("https:///api/gemini-proxy");
    }

    void untrusted_certificate_is_refused() {
        // The TLS handshake is refused on the certificate, so no HTTP request reaches the server;
        // the empty request list at the end proves it.
        TestHttpsServer server(TestHttpsServer::Certificate::Untrusted);
        server.set_reply({200, R"({"success":true,"response":"Hi"})"});
        verify_failure(send_message_sync(server.url(proxy_path), "Hello"), "Request failed: ");
        QVERIFY(server.requests().empty());
    }

    // Silence during the TLS set-up, and after the request has been sent.
    void silent_servers_time_out() {
        QFETCH(bool, silent_before_tls);
        QTcpServer silent;
        TestHttpsServer server;
        // The reply is held for 20 s while the time-out below is 1 s. In the first row the server
        // is bypassed for a plain TCP listener that accepts the connection but never answers the
        // TLS handshake.
        server.set_reply({200, "{}", "application/json", std::chrono::seconds(20)});
        QString url = server.url(proxy_path);
        if (silent_before_tls) {
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            url = QString("https://127.0.0.1:%1/api/gemini-proxy").arg(silent.serverPort());
        }
        verify_failure(send_message_sync(url, "Hello", 1), "Request failed: Timed out");
    }
    void silent_servers_time_out_data() {
        QTest::addColumn<bool>("silent_before_tls");
        QTest::newRow("no TLS answer") << true;
        QTest::newRow("no HTTP answer") << false;
    }

    // Each ends in a failure long before the server would stop on its own. The cap is passed long
    // before the time-outs (a minute without data, three for the whole), however slow the
    // machine.
    void hostile_servers_are_cut_off() {
        QFETCH(Reply, reply);
        QFETCH(QString, expected_error);
        TestHttpsServer server;
        server.set_reply(reply);
        // With a 60 s time-out, only the size cap can end these exchanges within the test's time,
        // and the error must name it exactly.
        const Json result = send_message_sync(server.url(proxy_path), "Hello", 60);
        QCOMPARE(QString::fromStdString(result.dump()),
                 QString(R"({"success":false,"error":"%1"})").arg(expected_error));
    }
    void hostile_servers_are_cut_off_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("expected_error");
        const QString too_large = "Request failed: The answer is larger than 16 MiB";
        QTest::newRow("endless body") << TestHttpsServer::endless_reply() << too_large;
        // Read whole and refused as not JSON when the cap on the arriving body is gone.
        QTest::newRow("17 MB body of no declared length")
            << TestHttpsServer::undeclared_oversized_reply() << too_large;
        QTest::newRow("50 MB body") << TestHttpsServer::oversized_reply() << too_large;
        QTest::newRow("50 MB error body") << TestHttpsServer::oversized_reply(500) << too_large;
    }

    // Qt keeps an answer's headers whole until they end: however many come, the request ends
    // with a failure that says so, long before its time-outs, and this process barely grows.
    void endless_headers_are_cut_off() {
        // The endless headers come from a server in a process of its own.
        EndlessHeadersProcess server;
        QVERIFY(!server.url(proxy_path).isEmpty());
        Json result;
        // peak_growth_kb measures this process's peak memory growth while the call runs; it must
        // stay under 50 MiB even though more than 32 MiB of headers were sent.
        const long long growth_kb = process_memory::peak_growth_kb(
            [&] { result = send_message_sync(server.url(proxy_path), "Hello", 60); });
        QCOMPARE(QString::fromStdString(result.dump()),
                 QString("{\"success\":false,\"error\":\"Request failed: The answer's headers "
                         "are larger than 32 MiB\"}"));
        QVERIFY2(growth_kb >= 0 && growth_kb < 50 * 1024, qPrintable(QString::number(growth_kb)));
        // The bound was met by the headers, not by the request's own needs.
        const qint64 sent = server.stop();
        QVERIFY2(sent > BoundedReply::max_header_bytes, qPrintable(QString::number(sent)));
    }

    void each_wait_for_data_is_bounded_by_the_time_out() {
        // The seconds given become the request's transfer time-out in milliseconds, which bounds
        // each wait for data rather than the whole exchange.
        const QNetworkRequest request =
            BoundedReply::request_to(QUrl("https://127.0.0.1/"), 3, QString());
        QCOMPARE(request.transferTimeout(), 3000);
    }

    // Each wait is shorter than the time-out: only the deadline of the whole exchange ends it,
    // long before the server's minute of dripping is half over.
    void a_dripping_server_is_cut_off_at_the_deadline() {
        // The deadline for a whole exchange is three times the time-out: 3 s gives 9000 ms.
        QCOMPARE(BoundedReply::deadline_for(3), std::chrono::milliseconds(9000));
        TestHttpsServer server;
        server.set_reply(TestHttpsServer::dripping_reply());
        QElapsedTimer timer;
        timer.start();
        // The explicit 500 ms deadline replaces the one deadline_for would give for 60 s. The
        // dripping server keeps each wait short, so only this deadline can end the exchange, and
        // the message reports it as 0.5 seconds.
        const ProxyExchange::Outcome outcome =
            ProxyExchange(server.url(proxy_path), "Hello", 60, std::chrono::milliseconds(500))
                .perform();
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(outcome.failure,
                 QString("Request failed: Timed out: no complete answer within 0.5 seconds"));
    }

    // Nothing may reach a plain-text address, neither directly nor through a redirect.
    void plain_http_is_never_used() {
        QFETCH(bool, redirected);
        QFETCH(QString, expected_error);
        QTcpServer plain;
        QVERIFY(plain.listen(QHostAddress::LocalHost));
        const QString plain_url =
            QString("http://127.0.0.1:%1/api/gemini-proxy").arg(plain.serverPort());
        TestHttpsServer server;
        // In the redirected row the HTTPS server answers 302 with a Location pointing at the plain
        // listener.
        Reply moved{302, "Moved"};
        moved.headers = {{"Location", plain_url.toStdString()}};
        server.set_reply(moved);
        const Json result =
            send_message_sync(redirected ? server.url(proxy_path) : plain_url, "Hello", 60);
        // %1 in the expected text stands for the plain URL, so the refusal must quote the address
        // it refused.
        verify_failure(result, QString(expected_error).replace("%1", plain_url));
        // The request's process has ended: a connection it made would be waiting by now.
        QVERIFY(!plain.waitForNewConnection(0));
    }
    void plain_http_is_never_used_data() {
        QTest::addColumn<bool>("redirected");
        QTest::addColumn<QString>("expected_error");
        QTest::newRow("http endpoint")
            << false << R"(Request failed: Only https addresses are accepted, not "%1")";
        QTest::newRow("redirect to http") << true << "Request failed: Insecure redirect";
    }

    // Zero and negative time-outs are refused before connecting: an "Unexpected error" and no
    // request on the server.
    void a_time_out_below_one_second_is_refused() {
        QFETCH(int, timeout);
        TestHttpsServer server;
        server.set_reply({200, "{}"});
        verify_failure(send_message_sync(server.url(proxy_path), "Hello", timeout),
                       "Unexpected error: ");
        QVERIFY(server.requests().empty());
    }
    void a_time_out_below_one_second_is_refused_data() {
        QTest::addColumn<int>("timeout");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
    }

    // Inputs are checked before any request is made. A message or URL of only whitespace counts as
    // empty, and the message is checked before the URL.
    void empty_inputs_are_refused_before_sending() {
        QFETCH(QString, message);
        QFETCH(bool, use_server_url);
        QFETCH(QString, url);
        QFETCH(QString, expected_error);
        TestHttpsServer server;
        const Json result =
            send_message_sync(use_server_url ? server.url(proxy_path) : url, message);
        QCOMPARE(QString::fromStdString(result.dump()),
                 QString(R"({"success":false,"error":"%1"})").arg(expected_error));
        QVERIFY(server.requests().empty());
    }
    void empty_inputs_are_refused_before_sending_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("use_server_url");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected_error");
        const QString no_message = "Message cannot be empty";
        const QString no_url = "API URL cannot be empty";
        // The url column is read only when use_server_url is false.
        QTest::newRow("empty message") << "" << true << "" << no_message;
        QTest::newRow("blank message") << " \t\n " << true << "" << no_message;
        QTest::newRow("message tested before the address") << "  " << false << "" << no_message;
        QTest::newRow("empty address") << "Hello" << false << "" << no_url;
        QTest::newRow("blank address") << "Hello" << false << " \t " << no_url;
    }

    // The emptiness check trims, but the body sent carries the message untrimmed. The body has
    // exactly one member, "message", is sent as a JSON POST, and carries no Authorization header.
    void request_carries_the_message_untrimmed() {
        QFETCH(QString, message);
        TestHttpsServer server;
        server.set_reply({200, "{}"});
        send_message_sync(server.url(proxy_path), message);
        const auto requests = server.requests();
        QCOMPARE(requests.size(), size_t(1));
        const auto& request = requests.front();
        QCOMPARE(request.method, std::string("POST"));
        QCOMPARE(request.path, proxy_path.toStdString());
        QCOMPARE(request.header("Content-Type"), std::string("application/json"));
        QVERIFY(request.header("Authorization").empty());
        const Json body = Json::parse(request.body);
        QCOMPARE(body.size(), size_t(1));
        QCOMPARE(QString::fromStdString(body["message"].get<std::string>()), message);
    }
    void request_carries_the_message_untrimmed_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("plain") << "Make a crossword";
        QTest::newRow("blank lines around") << "\n\n  Make a crossword  \n";
        QTest::newRow("quotes and non-ASCII") << "Say \"Grüße\" — 日本語 ✓";
    }
};

QTEST_GUILESS_MAIN(TestSendMessageSync)
#include "test_send_message_sync.moc"
