#include "HostileJson.h"
#include "LessonTextLimit.h"
#include "NestedJson.h"
#include "QuestionGenerator.h"
#include "StandinPeer.h"
#include "StandinProcess.h"
#include "SyncRequest.h"
#include "TestPaths.h"

#include <httplib.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFloat16>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <future>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char* const proxy_path = "/api/gemini-proxy";
const std::size_t one_mib = 1024 * 1024;
const std::size_t limit = 7 * one_mib;

// An HTTPS client of the stand-in trusting the build's certificate authority only.
std::unique_ptr<httplib::SSLClient> client_of(int port) {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    client->set_ca_cert_path(test_paths::ca_file);
    client->enable_server_certificate_verification(true);
    client->set_read_timeout(30);
    return client;
}

// A sign-in of an unknown address, whose password the stand-in hashes too, in flight on a
// connection already served: the first connection costs the stand-in processor time of its own, on
// a busy machine more than the ticks a row awaits, so that its time from ticks_before on is the
// hashing.
struct SignInInFlight {
    std::unique_ptr<httplib::SSLClient> client;
    long long ticks_before = -1;
    std::future<httplib::Result> answer;
};

SignInInFlight sign_in_in_flight(const StandinProcess& standin, int port) {
    SignInInFlight sign_in;
    sign_in.client = client_of(port);
    sign_in.client->set_keep_alive(true);
    if (!sign_in.client->Post(proxy_path, R"({"message":"hi"})", "application/json"))
        return sign_in;
    sign_in.ticks_before = standin.processor_ticks();
    sign_in.answer = std::async(std::launch::async, [client = sign_in.client.get()] {
        return client->Post("/api/login", R"({"email":"nobody@example.com","password":"x"})",
                            "application/json");
    });
    return sign_in;
}

// A TLS connection to the stand-in whose system buffer takes a few KiB of what the stand-in sends,
// and whose socket takes no more of it than that: the stand-in's writes beyond wait.
struct UnreadSocket {
    explicit UnreadSocket(int port) {
        const int raw = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int buffer = 4096;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (raw < 0 || ::setsockopt(raw, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer)) != 0 ||
            ::connect(raw, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            !socket.setSocketDescriptor(raw)) {
            if (raw >= 0)
                ::close(raw);
            return;
        }
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(QSslCertificate::fromPath(test_paths::ca_file));
        socket.setSslConfiguration(configuration);
        socket.setPeerVerifyName("127.0.0.1");
        socket.setReadBufferSize(4096);
        socket.startClientEncryption();
    }

    QSslSocket socket;
};

// Posts raw bodies on a connection of their own.
httplib::Result post(int port, const std::string& body, const char* path = proxy_path) {
    return client_of(port)->Post(path, body, "application/json");
}

// A stop waits a second at most for the answers in flight: ten seconds leave a wide margin for
// the end of the process, also on a machine so busy that a sanitized stand-in took over five.
constexpr qint64 stop_bound_ms = 10000;

// Waits for the end of standin, sent a stop signal since_stop ago; the milliseconds from the
// signal to its end, or -1 when it did not end with status 0 within twice the bound.
qint64 stop_time_ms(StandinProcess& standin, const QElapsedTimer& since_stop) {
    if (!standin.process.waitForFinished(int(2 * stop_bound_ms - since_stop.elapsed())) ||
        standin.process.exitStatus() != QProcess::NormalExit || standin.process.exitCode() != 0)
        return -1;
    return since_stop.elapsed();
}

// Sends standin signal_number and waits for its end, as stop_time_ms.
qint64 stop_time_ms(StandinProcess& standin, int signal_number = SIGTERM) {
    QElapsedTimer since_stop;
    since_stop.start();
    ::kill(static_cast<pid_t>(standin.process.processId()), signal_number);
    return stop_time_ms(standin, since_stop);
}

// A stop that ended cleanly, within a few seconds.
bool stopped_in_time(qint64 took_ms) {
    return took_ms >= 0 && took_ms < stop_bound_ms;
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
        // Writing on after the stand-in closed a connection must fail, not end the test.
        std::signal(SIGPIPE, SIG_IGN);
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
        const QString not_json = QStringLiteral("The request body is not valid UTF-8 JSON");
        QTest::newRow("not JSON") << QByteArray("message=hi") << 400 << not_json;
        QTest::newRow("empty body") << QByteArray() << 400 << not_json;
        QTest::newRow("not UTF-8") << QByteArray("{\"message\":\"\xc3\x28\"}") << 400 << not_json;
        QTest::newRow("number beyond a double")
            << QByteArray(R"({"message":"hi","n":1E333332})") << 400 << not_json;
        QTest::newRow("array") << QByteArray(R"(["hi"])") << 400
                               << "The request body must be a JSON object";
        QTest::newRow("no message") << QByteArray(R"({"prompt":"hi"})") << 400 << no_message;
        QTest::newRow("message not text") << QByteArray(R"({"message":7})") << 400 << no_message;
        QTest::newRow("empty message")
            << QByteArray(R"({"message":""})") << 400 << "The message is empty";
        QTest::newRow("blank message")
            << QByteArray(R"({"message":" \n\t"})") << 400 << "The message is empty";
        QTest::newRow("above 7 MiB") << QByteArray::fromStdString(request_of_size(limit + 1)) << 413
                                     << "The request body is larger than 7 MiB";
    }

    // Unauthenticated bodies far beyond a bound: nested too deep, or holding more values than any
    // request in few bytes; refused before the whole value is built.
    void hostile_bodies_are_refused_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("error");
        const QByteArray deep = QByteArray::fromStdString(nested_arrays(hostile_depth));
        const QByteArray many = QByteArray::fromStdString(hostile_json::empty_questions(100'000));
        const QString too_deep = "The request body nests arrays and objects deeper than 64 levels";
        const QString too_many = "The request body holds more than 20000 JSON values";
        for (const char* path : {"/api/login", proxy_path}) {
            QTest::addRow("%s, nested", path) << QByteArray(path) << deep << too_deep;
            QTest::addRow("%s, many values", path) << QByteArray(path) << many << too_many;
        }
    }
    void hostile_bodies_are_refused() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, value);
        QFETCH(QString, error);
        const std::string body = R"({"a": )" + value.toStdString() +
                                 R"(, "email": "a@b.co", "password": "x", "message": "hi"})";
        const auto result = post(port, body, path.constData());
        QVERIFY(result);
        QCOMPARE(result->status, 400);
        QCOMPARE(Json::parse(result->body)["error"], Json(error.toStdString()));
        QCOMPARE(send_message_sync(url, "Still there?")["success"], Json(true));
    }

    void a_body_of_exactly_7_mib_is_served() {
        const auto result = post(port, request_of_size(limit));
        QVERIFY(result);
        QCOMPARE(result->status, 200);
    }

    // Every prompt the program may send with a lesson at its bound, whatever the script: the
    // longest of the prompt templates, each character of the lesson from one to four UTF-8 bytes,
    // or six once escaped in JSON.
    void a_prompt_with_a_lesson_at_its_bound_is_served_data() {
        QTest::addColumn<QString>("character");
        QTest::newRow("Latin, 1 byte") << QStringLiteral("a");
        QTest::newRow("Cyrillic, 2 bytes") << QStringLiteral("ж");
        QTest::newRow("Han, 3 bytes") << QStringLiteral("漢");
        QTest::newRow("emoji, 4 bytes") << QStringLiteral("😀");
        QTest::newRow("control character, 6 bytes escaped") << QStringLiteral("\x01");
    }
    void a_prompt_with_a_lesson_at_its_bound_is_served() {
        QFETCH(QString, character);
        QString lesson;
        while (lesson.size() < LessonTextLimit::max_characters)
            lesson += character;
        std::string longest;
        for (const QString& name : QDir(":/generation/data").entryList({"prompt_*.txt"})) {
            const QString prompt = QuestionGenerator::build_prompt(
                name.mid(7).chopped(4), {{"lesson_text", lesson},
                                         {"instructions", QString(2000, u'i')},
                                         {"language", "English"},
                                         {"requirements", QString(2000, u'r')},
                                         {"num_words", "50"},
                                         {"num_cards", "50"},
                                         {"num_distractors", "50"},
                                         {"num_blanks", "50"},
                                         {"num_questions", "50"},
                                         {"question_count", "50"}});
            const std::string body = Json{{"message", prompt.toStdString()}}.dump();
            if (body.size() > longest.size())
                longest = body;
        }
        QVERIFY(longest.size() > std::size_t(LessonTextLimit::max_characters));
        const auto result = post(port, longest);
        QVERIFY(result);
        QCOMPARE(result->status, 200);
    }

    // Kept-alive connections wait for their next request; the stand-in does not wait for them.
    // Their client wait here is far longer than any stop may take.
    void an_idle_standin_stops_at_once() {
        StandinProcess other({"--client-wait", "1800000"});
        const int other_port = other.wait_until_listening();
        QVERIFY(other_port > 0);
        const auto client = client_of(other_port);
        client->set_keep_alive(true);
        QVERIFY(client->Post(proxy_path, R"({"message":"hi"})", "application/json"));
        const qint64 took = stop_time_ms(other);
        QVERIFY2(stopped_in_time(took), qPrintable(QString::number(took)));
    }

    // A stop waits up to a second for the answer of a request in flight: on a machine so busy that
    // its hash outlasts that second, the stop has waited for all of it.
    void a_stop_waits_for_a_request_in_flight() {
        QTemporaryDir data;
        // A password hashed at full strength keeps the sign-in in flight for a tenth of a second
        // or two of processor time.
        StandinProcess other({"--data", data.path()}, QProcess::ForwardedErrorChannel,
                             StandinProcess::Hashing::full);
        const int other_port = other.wait_until_listening();
        QVERIFY(other_port > 0);
        QVERIFY(!other.printed_value("Demo password").isEmpty()); // its hashing is done
        auto sign_in = sign_in_in_flight(other, other_port);
        QVERIFY(sign_in.ticks_before >= 0);
        // Reading the request costs a few ticks under the sanitizers; the hash is under way past
        // ten. Looked at often, so that the stop comes early in the hash.
        const QDeadlineTimer awaited(StandinProcess::event_limit_ms);
        while (other.processor_ticks() <= sign_in.ticks_before + 10 &&
               sign_in.answer.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
            QVERIFY(!awaited.hasExpired());
        QElapsedTimer since_stop;
        since_stop.start();
        ::kill(static_cast<pid_t>(other.process.processId()), SIGTERM);
        const auto result = sign_in.answer.get();
        const qint64 answered_ms = since_stop.elapsed();
        const qint64 took = stop_time_ms(other, since_stop);
        QVERIFY2(stopped_in_time(took), qPrintable(QString::number(took)));
        if (result)
            QCOMPARE(result->status, 200);
        else
            QVERIFY2(answered_ms >= 900, qPrintable(QString::number(answered_ms)));
    }

    // Clients that hold their requests open, whose every byte comes within the client wait, and
    // one that never finishes its handshake: none holds up the stop, though each would hold its
    // connection for ten minutes.
    void a_busy_standin_stops_at_once() {
        StandinProcess other({"--client-wait", "600000", "--request-limit", "600000"});
        const int other_port = other.wait_until_listening();
        QVERIFY(other_port > 0);
        const QByteArray post_head = "POST /api/gemini-proxy HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        StandinPeer in_the_head(other_port, "127.0.0.1", post_head + "X-Slow: ");
        StandinPeer in_the_body(other_port, "127.0.0.1",
                                post_head + "Content-Length: 100\r\n\r\n{\"message\":");
        QTcpSocket no_handshake;
        no_handshake.connectToHost(QHostAddress::LocalHost, quint16(other_port));
        QTRY_VERIFY_WITH_TIMEOUT(in_the_head.was_encrypted() && in_the_body.was_encrypted() &&
                                     no_handshake.state() == QAbstractSocket::ConnectedState,
                                 StandinProcess::event_limit_ms);
        QCOMPARE(post(other_port, R"({"message":"hi"})")->status, 200);
        const qint64 took = stop_time_ms(other);
        QVERIFY2(stopped_in_time(took), qPrintable(QString::number(took)));
    }

    // A client that takes no byte of its answer: the stop gives the answer its second, not the
    // client wait of ten minutes.
    void a_stop_waits_for_no_client_past_a_second() {
        StandinProcess other({"--client-wait", "600000", "--request-limit", "600000"});
        const int other_port = other.wait_until_listening();
        QVERIFY(other_port > 0);
        UnreadSocket unread(other_port);
        QVERIFY(unread.socket.waitForEncrypted(StandinProcess::event_limit_ms));
        // Its answer holds the prompt: far more than the system holds for a client that does not
        // read.
        const QByteArray body =
            QByteArray::fromStdString(Json{{"message", std::string(6 * one_mib, 'a')}}.dump());
        unread.socket.write("POST " + QByteArray(proxy_path) +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                            "Content-Length: " +
                            QByteArray::number(body.size()) + "\r\n\r\n" + body);
        while (unread.socket.bytesToWrite() > 0)
            QVERIFY(unread.socket.waitForBytesWritten(StandinProcess::event_limit_ms));
        // The answer has begun.
        QVERIFY(unread.socket.waitForReadyRead(StandinProcess::event_limit_ms));
        const qint64 took = stop_time_ms(other);
        QVERIFY2(stopped_in_time(took), qPrintable(QString::number(took)));
    }

    // The demo account of a new database hashed with 2^31 rounds, minutes on any machine: a stop
    // does not wait for it, and the next start makes it.
    void a_stop_waits_for_no_demo_account_being_made() {
        QTemporaryDir data;
        {
            StandinProcess first({"--data", data.path(), "--hashing-rounds", "2147483647"});
            QVERIFY(first.wait_until_listening() > 0);
            const qint64 took = stop_time_ms(first);
            QVERIFY2(stopped_in_time(took), qPrintable(QString::number(took)));
            QVERIFY(!first.process.readAll().contains("Demo password"));
        }
        StandinProcess next({"--data", data.path()});
        QVERIFY(next.wait_until_listening() > 0);
        QVERIFY(!next.printed_value("Demo password").isEmpty());
    }

    // A sign-in whose hash takes 2^31 rounds, minutes on any machine: the stop waits a second for
    // its answer at most.
    void a_stop_waits_for_no_request_past_a_second() {
        QTemporaryDir data;
        {
            StandinProcess first({"--data", data.path()});
            QVERIFY(first.wait_until_listening() > 0);
            QVERIFY(!first.printed_value("Demo password").isEmpty()); // no demo account is due
        }
        // New hashes take these rounds, and so does the sign-in of an unknown address.
        StandinProcess other({"--data", data.path(), "--hashing-rounds", "2147483647"});
        const int other_port = other.wait_until_listening();
        QVERIFY(other_port > 0);
        auto sign_in = sign_in_in_flight(other, other_port);
        QVERIFY(sign_in.ticks_before >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(other.processor_ticks() > sign_in.ticks_before + 100,
                                 StandinProcess::event_limit_ms);
        const qint64 took = stop_time_ms(other);
        QVERIFY2(stopped_in_time(took), qPrintable(QString::number(took)));
        QVERIFY(!sign_in.answer.get());
    }

    void stops_cleanly_on_a_signal() {
        QFETCH(int, signal_number);
        StandinProcess other;
        QVERIFY(other.wait_until_listening() > 0);
        const qint64 took = stop_time_ms(other, signal_number);
        QVERIFY2(stopped_in_time(took), qPrintable(QString::number(took)));
    }
    void stops_cleanly_on_a_signal_data() {
        QTest::addColumn<int>("signal_number");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    // The port is one stand-in's alone: a second one there ends at once, saying which port, and
    // the first goes on serving every request.
    void a_second_stand_in_on_a_port_in_use_stops_at_once() {
        StandinProcess second({"--port", QString::number(port)}, QProcess::SeparateChannels);
        QElapsedTimer since_start;
        since_start.start();
        QVERIFY(second.process.waitForFinished(StandinProcess::event_limit_ms));
        QVERIFY2(since_start.elapsed() < 10000, qPrintable(QString::number(since_start.elapsed())));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 1);
        QVERIFY(second.process.readAllStandardOutput().isEmpty());
        const QByteArray errors = second.process.readAllStandardError();
        QCOMPARE(errors.count('\n'), 1);
        QVERIFY2(errors.contains("port " + QByteArray::number(port) + " "), errors.constData());
        for (int i = 0; i < 20; ++i)
            QCOMPARE(post(port, R"({"message":"hi"})")->status, 200);
    }

    // The connections a stopped stand-in closed itself linger in the system while their clients
    // hold them: a new one on the same port starts all the same.
    void a_stand_in_starts_on_the_port_of_one_just_stopped() {
        auto first = std::make_unique<StandinProcess>();
        const int first_port = first->wait_until_listening();
        QVERIFY(first_port > 0);
        StandinPeer refused(first_port, "127.0.0.1", "NOT A REQUEST\r\n\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(refused.closed(), StandinProcess::event_limit_ms);
        first.reset();
        StandinProcess next({"--port", QString::number(first_port)});
        QCOMPARE(next.wait_until_listening(), first_port);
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
