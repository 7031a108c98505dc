#include "StandinProcess.h"
#include "SyncRequest.h"
#include "TestPaths.h"

#include <httplib.h>

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

const char* const proxy_path = "/api/gemini-proxy";
const std::size_t one_mib = 1024 * 1024;

// Posts raw bodies over HTTPS, trusting the build's certificate authority only.
httplib::Result post(int port, const std::string& body) {
    httplib::SSLClient client("127.0.0.1", port);
    client.set_ca_cert_path(test_paths::ca_file);
    client.enable_server_certificate_verification(true);
    return client.Post(proxy_path, body, "application/json");
}

// {"message":"aaa..."} of exactly size bytes.
std::string request_of_size(std::size_t size) {
    const std::string frame = R"({"message":""})";
    return R"({"message":")" + std::string(size - frame.size(), 'a') + R"("})";
}

} // namespace

class TestStandin : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        standin = std::make_unique<StandinProcess>();
        port = standin->wait_until_listening();
        QVERIFY(port > 0);
        url = QString("https://127.0.0.1:%1%2").arg(port).arg(proxy_path);
    }
    void cleanupTestCase() { standin.reset(); }

    void quick_request_gets_the_generated_text() {
        const Json result = quick_gemini_request("Make a crossword about trees", url);
        QCOMPARE(result, Json("Stand-in answer to a prompt of 5 words: Make a crossword about "
                              "trees"));
        QCOMPARE(quick_gemini_request("Make a crossword about trees", url), result);
    }

    void reply_has_the_proxy_members_in_order() {
        const Json reply = send_message_sync(url, "Hello there");
        QVERIFY(reply.is_object());
        std::vector<std::string> keys;
        for (const auto& member : reply.items())
            keys.push_back(member.key());
        QCOMPARE(keys, (std::vector<std::string>{"success", "response", "timestamp", "error"}));
        QCOMPARE(reply["success"], Json(true));
        QCOMPARE(reply["error"], Json());
        const QString timestamp = QString::fromStdString(reply["timestamp"].get<std::string>());
        QVERIFY2(QDateTime::fromString(timestamp, Qt::ISODateWithMs).isValid(),
                 qPrintable(timestamp));
    }

    void malformed_requests_are_refused_and_serving_goes_on() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        const auto result = post(port, body.toStdString());
        QVERIFY(result);
        QCOMPARE(result->status, status);
        const Json reply = Json::parse(result->body);
        QCOMPARE(reply["success"], Json(false));
        QCOMPARE(QString::fromStdString(reply["error"].get<std::string>()), error);
        QCOMPARE(send_message_sync(url, "Still there?")["success"], Json(true));
    }
    void malformed_requests_are_refused_and_serving_goes_on_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        const QString no_message = R"(The request needs a text member "message")";
        QTest::newRow("not JSON") << QByteArray("message=hi") << 400
                                  << "The request body is not valid JSON";
        QTest::newRow("empty body") << QByteArray() << 400 << "The request body is not valid JSON";
        QTest::newRow("array") << QByteArray(R"(["hi"])") << 400
                               << "The request body must be a JSON object";
        QTest::newRow("no message") << QByteArray(R"({"prompt":"hi"})") << 400 << no_message;
        QTest::newRow("message not text") << QByteArray(R"({"message":7})") << 400 << no_message;
        QTest::newRow("empty message")
            << QByteArray(R"({"message":""})") << 400 << "The message is empty";
        QTest::newRow("blank message")
            << QByteArray(R"({"message":" \n\t"})") << 400 << "The message is empty";
        QTest::newRow("above 1 MiB") << QByteArray::fromStdString(request_of_size(one_mib + 1))
                                     << 413 << "The request body is larger than 1 MiB";
    }

    void a_body_of_exactly_1_mib_is_served() {
        const auto result = post(port, request_of_size(one_mib));
        QVERIFY(result);
        QCOMPARE(result->status, 200);
    }

    void stops_cleanly_on_a_signal() {
        QFETCH(int, signal_number);
        StandinProcess other;
        QVERIFY(other.wait_until_listening() > 0);
        ::kill(static_cast<pid_t>(other.process.processId()), signal_number);
        QVERIFY(other.process.waitForFinished(10000));
        QCOMPARE(other.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(other.process.exitCode(), 0);
    }
    void stops_cleanly_on_a_signal_data() {
        QTest::addColumn<int>("signal_number");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void unusable_options_end_the_program() {
        QFETCH(QStringList, arguments);
        StandinProcess other(arguments);
        QVERIFY(other.process.waitForFinished(10000));
        QCOMPARE(other.process.exitStatus(), QProcess::NormalExit);
        QVERIFY(other.process.exitCode() != 0);
        QVERIFY(other.process.readAllStandardOutput().isEmpty());
    }
    void unusable_options_end_the_program_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("port not a number") << QStringList{"--port", "https"};
        QTest::newRow("port too large") << QStringList{"--port", "70000"};
        QTest::newRow("missing certificate") << QStringList{"--certificate", "/nonexistent.pem"};
        QTest::newRow("client wait zero") << QStringList{"--client-wait", "0"};
        QTest::newRow("client wait not a number") << QStringList{"--client-wait", "2s"};
    }

private:
    std::unique_ptr<StandinProcess> standin;
    int port = 0;
    QString url;
};

QTEST_GUILESS_MAIN(TestStandin)
#include "test_standin.moc"
