#include "StandinPeer.h"
#include "StandinProcess.h"
#include "SyncRequest.h"
#include "TestPaths.h"

#include <httplib.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFloat16>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <future>
#include <memory>
#include <vector>

namespace {

const char* const limits_proxy_path = "/api/gemini-proxy";

const std::size_t limit = 7 * 1024 * 1024;

// {"message":"aaa..."} of exactly size bytes.
std::string json_request_of_size(std::size_t size) {
    const std::string frame = R"({"message":""})";
    return R"({"message":")" + std::string(size - frame.size(), 'a') + R"("})";
}

// Trusts the build's certificate authority only. Waits as long as the stand-in below gives a
// request: a body at the limit takes its time on a busy machine.
void trust_build_ca(httplib::SSLClient& client) {
    client.set_ca_cert_path(test_paths::ca_file);
    client.enable_server_certificate_verification(true);
    client.set_read_timeout(60);
    client.set_write_timeout(60);
}

// Hostile clients come from an address of their own: the stand-in caps connections per address.
const QHostAddress hostile_address("127.0.0.2");

// A hand-driven connection to the stand-in: plain TCP, or TLS trusting the build's CA only.
class RawClient {
public:
    RawClient(int port, bool encrypted, const QHostAddress& from = QHostAddress::LocalHost)
        : encrypted_(encrypted) {
        socket_.bind(from, 0);
        if (!encrypted) {
            socket_.connectToHost("127.0.0.1", quint16(port));
            return;
        }
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(QSslCertificate::fromPath(test_paths::ca_file));
        socket_.setSslConfiguration(configuration);
        socket_.connectToHostEncrypted("127.0.0.1", quint16(port));
    }

    // A handshake the stand-in cuts ends the wait at once; the limit is for one that never ends.
    bool ready() {
        if (encrypted_)
            return socket_.isEncrypted() ||
                   socket_.waitForEncrypted(StandinProcess::event_limit_ms);
        return socket_.state() == QAbstractSocket::ConnectedState ||
               socket_.waitForConnected(StandinProcess::event_limit_ms);
    }

    void send(const QByteArray& bytes) {
        socket_.write(bytes);
        socket_.waitForBytesWritten(StandinProcess::event_limit_ms);
    }

    // The next whole response (head and Content-Length body); empty when none came in time.
    QByteArray response(int milliseconds = StandinProcess::event_limit_ms) {
        const QDeadlineTimer deadline(milliseconds);
        for (;;) {
            const qsizetype head_end = received_.indexOf("\r\n\r\n");
            if (head_end >= 0) {
                const auto length = QRegularExpression("Content-Length: (\\d+)", //
                                                       QRegularExpression::CaseInsensitiveOption)
                                        .match(QString::fromLatin1(received_.left(head_end)));
                const qsizetype size = head_end + 4 + length.captured(1).toLongLong();
                if (received_.size() >= size) {
                    const QByteArray whole = received_.left(size);
                    received_.remove(0, size);
                    return whole;
                }
            }
            if (deadline.hasExpired() || !socket_.waitForReadyRead(int(deadline.remainingTime())))
                return {};
            received_ += socket_.readAll();
        }
    }

    // Whether the stand-in has closed the connection, waiting at most until deadline.
    bool closed_by(const QDeadlineTimer& deadline) {
        if (socket_.state() == QAbstractSocket::UnconnectedState)
            return true;
        while (!deadline.hasExpired() && socket_.waitForReadyRead(int(deadline.remainingTime())))
            socket_.readAll();
        return socket_.state() == QAbstractSocket::UnconnectedState;
    }

private:
    const bool encrypted_;
    QSslSocket socket_;
    QByteArray received_;
};

QByteArray raw_request(const QByteArray& body, const QByteArray& content_length) {
    return "POST " + QByteArray(limits_proxy_path) +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "Content-Length: " +
           content_length + "\r\n\r\n" + body;
}

QByteArray status_line(const QByteArray& response) {
    return response.left(response.indexOf("\r\n"));
}

qint64 median_of(std::vector<qint64> values) {
    std::nth_element(values.begin(), values.begin() + qsizetype(values.size() / 2), values.end());
    return values[values.size() / 2];
}

} // namespace

class TestStandinLimits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Writing on after the stand-in closed a connection must fail, not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        // Bodies at the limit take their time on a busy machine.
        standin = std::make_unique<StandinProcess>(
            QStringList{"--client-wait", "10000", "--request-limit", "60000"});
        port = standin->wait_until_listening();
        QVERIFY(port > 0);
        url = QString("https://127.0.0.1:%1%2").arg(port).arg(limits_proxy_path);
        // Hostile clients are cut off after a second of silence or three seconds for a whole
        // request, so the rows against this one need not wait out the usual deadlines.
        strict = std::make_unique<StandinProcess>(
            QStringList{"--client-wait", "1000", "--request-limit", "3000"});
        strict_port = strict->wait_until_listening();
        QVERIFY(strict_port > 0);
        strict_url = QString("https://127.0.0.1:%1%2").arg(strict_port).arg(limits_proxy_path);
    }
    void cleanupTestCase() {
        standin.reset();
        strict.reset();
    }

    void the_body_limit_holds_whatever_the_encoding_data() {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("compressed");
        QTest::addColumn<qulonglong>("size");
        QTest::addColumn<int>("status"); // 0: 413, or the connection cut before any reply
        QTest::newRow("chunked, 7 MiB") << true << false << qulonglong(limit) << 200;
        QTest::newRow("chunked, above 7 MiB") << true << false << qulonglong(limit + 1) << 413;
        QTest::newRow("gzip, 7 MiB") << false << true << qulonglong(limit) << 200;
        QTest::newRow("gzip, above 7 MiB") << false << true << qulonglong(limit + 1) << 413;
        QTest::newRow("gzip, 224 MiB") << false << true << qulonglong(32 * limit) << 0;
        QTest::newRow("chunked gzip, 224 MiB") << true << true << qulonglong(32 * limit) << 0;
    }

    void the_body_limit_holds_whatever_the_encoding() {
        QFETCH(bool, chunked);
        QFETCH(bool, compressed);
        QFETCH(qulonglong, size);
        QFETCH(int, status);
        const std::string body = json_request_of_size(size);
        httplib::SSLClient client("127.0.0.1", port);
        trust_build_ca(client);
        client.set_compress(compressed);
        const httplib::ContentProviderWithoutLength in_chunks = [&body](std::size_t offset,
                                                                        httplib::DataSink& sink) {
            const std::size_t piece = std::min<std::size_t>(64 * 1024, body.size() - offset);
            sink.write(body.data() + offset, piece);
            if (offset + piece == body.size())
                sink.done();
            return true;
        };
        const auto result = chunked ? client.Post(limits_proxy_path, in_chunks, "application/json")
                                    : client.Post(limits_proxy_path, body, "application/json");
        if (status == 0 && !result)
            return;
        QVERIFY(result);
        QCOMPARE(result->status, status == 0 ? 413 : status);
        if (result->status == 413)
            QCOMPARE(Json::parse(result->body)["error"],
                     Json("The request body is larger than 7 MiB"));
    }

    // A body sent a byte a chunk has thousands of short lines, more bytes of them all than a line
    // may have: each line's bound holds on its own, so the body is read whole.
    void a_body_of_many_short_chunks_is_read_whole() {
        const std::string body = json_request_of_size(4 * 1024);
        httplib::SSLClient client("127.0.0.1", port);
        trust_build_ca(client);
        const auto result = client.Post(
            limits_proxy_path,
            [&body](std::size_t offset, httplib::DataSink& sink) {
                sink.write(body.data() + offset, 1);
                if (offset + 1 == body.size())
                    sink.done();
                return true;
            },
            "application/json");
        QVERIFY(result);
        QCOMPARE(result->status, 200);
    }

    void an_endless_chunked_body_is_cut_off() {
        httplib::SSLClient client("127.0.0.1", port);
        trust_build_ca(client);
        const std::string piece(64 * 1024, 'a');
        std::size_t sent = 0;
        const std::size_t most_sent = 64 * limit;
        client.Post(
            limits_proxy_path,
            [&](std::size_t, httplib::DataSink& sink) {
                if (sent >= most_sent || !sink.write(piece.data(), piece.size()))
                    return false;
                sent += piece.size();
                return true;
            },
            "application/json");
        QVERIFY2(sent < most_sent / 2, qPrintable(QString::number(sent)));
        QCOMPARE(send_message_sync(url, "Still there?")["success"], Json(true));
    }

    void other_paths_take_only_plain_bodies_data() {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("status");
        QTest::newRow("chunked") << true << 411;
        QTest::newRow("gzip") << false << 415;
    }

    void other_paths_take_only_plain_bodies() {
        QFETCH(bool, chunked);
        QFETCH(int, status);
        const std::string body = json_request_of_size(64 * 1024);
        httplib::SSLClient client("127.0.0.1", port);
        trust_build_ca(client);
        client.set_compress(!chunked);
        const auto result = chunked ? client.Post(
                                          "/elsewhere",
                                          [&body](std::size_t, httplib::DataSink& sink) {
                                              sink.write(body.data(), body.size());
                                              sink.done();
                                              return true;
                                          },
                                          "application/json")
                                    : client.Post("/elsewhere", body, "application/json");
        // The body is left unread, so the connection may be cut before the refusal is read;
        // what must never come is a reply after the body was read (404 for this path).
        if (result)
            QCOMPARE(result->status, status);
    }

    void an_unusable_content_length_is_refused_data() {
        QTest::addColumn<QByteArray>("length");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("-1") << QByteArray("-1") << QByteArray("400");
        QTest::newRow("+16") << QByteArray("+16") << QByteArray("400");
        QTest::newRow("hexadecimal") << QByteArray("0x10") << QByteArray("400");
        QTest::newRow("two numbers") << QByteArray("16, 16") << QByteArray("400");
        QTest::newRow("2^64") << QByteArray("18446744073709551616") << QByteArray("413");
        QTest::newRow("1 GiB") << QByteArray("1073741824") << QByteArray("413");
    }

    void an_unusable_content_length_is_refused() {
        QFETCH(QByteArray, length);
        QFETCH(QByteArray, status);
        RawClient client(port, true);
        QVERIFY(client.ready());
        client.send(raw_request(R"({"message":"hi"})", length));
        QCOMPARE(status_line(client.response()).left(12), "HTTP/1.1 " + status);
    }

    void one_connection_serves_many_requests() {
        RawClient client(port, true);
        QVERIFY(client.ready());
        for (int i = 0; i < 20; ++i) {
            client.send(raw_request(R"({"message":"again"})", "19"));
            QCOMPARE(status_line(client.response()), QByteArray("HTTP/1.1 200 OK"));
        }
    }

    // The program asks through Qt's network access, each request on a connection of its own, whose
    // first request is a small write right after the handshake, Nagle's algorithm on: it waits
    // until the client's last handshake message is acknowledged, which the system holds back for
    // at least 40 ms while it expects to send data with it. That first request is answered as
    // quickly as the next one on the same connection, which follows an answer and waits for
    // nothing.
    void a_first_request_is_answered_as_soon_as_a_later_one() {
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.setCaCertificates(QSslCertificate::fromPath(test_paths::ca_file));
        std::vector<qint64> first;
        std::vector<qint64> later;
        for (int i = 0; i < 9; ++i) {
            QNetworkAccessManager manager;
            for (std::vector<qint64>* milliseconds : {&first, &later}) {
                QNetworkRequest request(QUrl(QString("https://127.0.0.1:%1/terms").arg(port)));
                request.setSslConfiguration(trusting);
                QElapsedTimer timer;
                timer.start();
                const std::unique_ptr<QNetworkReply> reply(manager.get(request));
                // From the handshake's end, where there is one, to the answer's.
                connect(reply.get(), &QNetworkReply::encrypted, this, [&timer] { timer.start(); });
                QEventLoop answered;
                connect(reply.get(), &QNetworkReply::finished, &answered, [&] {
                    milliseconds->push_back(timer.elapsed());
                    answered.quit();
                });
                QTimer::singleShot(StandinProcess::event_limit_ms, &answered, &QEventLoop::quit);
                answered.exec();
                QVERIFY(reply->isFinished());
                QCOMPARE(reply->error(), QNetworkReply::NoError);
            }
        }
        QVERIFY2(median_of(first) - median_of(later) < 20,
                 qPrintable(QString("first requests %1 ms, later ones %2 ms (medians)")
                                .arg(median_of(first))
                                .arg(median_of(later))));
    }

    void heads_within_their_bound_are_served_data() {
        QTest::addColumn<QByteArray>("headers");
        QTest::newRow("one long header line") << "X-Long: " + QByteArray(16000, 'a') + "\r\n";
        QByteArray lines;
        for (int i = 0; lines.size() < 16000; ++i)
            lines += "X-Line-" + QByteArray::number(i) + ": aaaaaaaaaaaa\r\n";
        QTest::newRow("many short header lines") << lines;
    }

    // Just under 16 KiB of line and headers, however they are split, is read whole and answered.
    void heads_within_their_bound_are_served() {
        QFETCH(QByteArray, headers);
        RawClient client(port, true);
        QVERIFY(client.ready());
        client.send("GET /terms HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
        QCOMPARE(status_line(client.response()), "HTTP/1.1 200 OK");
    }

    void endless_heads_are_refused_at_their_bound_data() {
        QTest::addColumn<QByteArray>("sent"); // the client sends no more after it
        QTest::addColumn<QByteArray>("status");
        QByteArray header_lines = "GET /terms HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        while (header_lines.size() < 64 * 1024)
            header_lines += "X-Flood: " + QByteArray(100, 'a') + "\r\n";
        QTest::newRow("header lines") << header_lines << QByteArray("431");
        QTest::newRow("a request line")
            << "GET /" + QByteArray(64 * 1024, 'a') << QByteArray("414");
    }

    // Neither ever ends; the stand-in answers once the head passes its bound, without waiting for
    // more, and closes the connection.
    void endless_heads_are_refused_at_their_bound() {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, status);
        RawClient client(port, true);
        QVERIFY(client.ready());
        client.send(sent);
        const QByteArray response = client.response(60000);
        QCOMPARE(status_line(response).left(12), "HTTP/1.1 " + status);
        QVERIFY(response.contains("Connection: close"));
        QVERIFY(client.closed_by(QDeadlineTimer(60000)));
    }

    // Header floods from many connections at once are read no further than their bound, and leave
    // no memory behind once they end.
    void header_floods_leave_no_memory_behind() {
        const process_memory::ChildrenFreeAtOnce measured;
        StandinProcess flooded({"--client-wait", "60000", "--request-limit", "60000"});
        const int flooded_port = flooded.wait_until_listening();
        QVERIFY(flooded_port > 0);
        const QString flooded_url =
            QString("https://127.0.0.1:%1%2").arg(flooded_port).arg(limits_proxy_path);
        QCOMPARE(send_message_sync(flooded_url, "Warm up", 30)["success"], Json(true));
        const long long idle_kb = flooded.memory_kb("VmRSS");
        QVERIFY(idle_kb > 0);
        // Endless lines, and the shortest header lines, which cost the parser the most memory for
        // their bytes.
        const QByteArray head = "GET /terms HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        const QList<QByteArray> floods = {
            "GET /" + QByteArray(2 * 1024 * 1024, 'a'),
            head + "X-Flood: " + QByteArray(2 * 1024 * 1024, 'a'),
            head + QByteArray(256 * 1024, 'a').replace("aaaa", "a:\r\n")};
        std::vector<std::unique_ptr<StandinPeer>> flooding;
        for (int i = 0; i < 48; ++i)
            flooding.push_back(std::make_unique<StandinPeer>(
                flooded_port, QStringLiteral("127.0.9.%1").arg(1 + i % 8), floods[i % 3]));
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(flooding.begin(), flooding.end(),
                                             [](const auto& peer) { return peer->closed(); }),
                                 60000);
        // Read whole, the floods would take a few hundred MB.
        QVERIFY2(flooded.memory_kb("VmHWM") < idle_kb + 64 * 1024,
                 qPrintable(QString::number(flooded.memory_kb("VmHWM") - idle_kb)));
#ifndef QUORVANE_ALLOCATOR_KEEPS_MEMORY
        QTRY_VERIFY_WITH_TIMEOUT(flooded.memory_kb("VmRSS") < idle_kb + 20 * 1024, 60000);
#endif
        QCOMPARE(send_message_sync(flooded_url, "Still there?", 30)["success"], Json(true));
    }

    // The lines of a chunked body that never end, 20 connections at once: each is refused, and its
    // connection closed, once its line passes what a connection may hold, long before the
    // stand-in's ten-minute limits would cut it.
    void chunked_body_lines_are_cut_at_their_bound() {
        const process_memory::ChildrenFreeAtOnce measured;
        StandinProcess flooded({"--client-wait", "600000", "--request-limit", "600000"});
        const int flooded_port = flooded.wait_until_listening();
        QVERIFY(flooded_port > 0);
        const QString flooded_url =
            QString("https://127.0.0.1:%1%2").arg(flooded_port).arg(limits_proxy_path);
        QCOMPARE(send_message_sync(flooded_url, "Warm up", 30)["success"], Json(true));
        const long long idle_kb = flooded.memory_kb("VmRSS");
        QVERIFY(idle_kb > 0);
        const QByteArray head = "POST /api/gemini-proxy HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/json\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n";
        const QByteArray endless(2 * 1024 * 1024, 'a');
        const QList<QByteArray> floods = {head + QByteArray(endless.size(), '0'),
                                          head + "5;" + endless, head + "2\r\n{}" + endless,
                                          head + "0\r\nX-Trailer: " + endless};
        std::vector<std::unique_ptr<StandinPeer>> flooding;
        for (int i = 0; i < 20; ++i)
            flooding.push_back(std::make_unique<StandinPeer>(
                flooded_port, QStringLiteral("127.0.10.%1").arg(1 + i), floods[i % floods.size()]));
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(flooding.begin(), flooding.end(),
                                             [](const auto& peer) { return peer->closed(); }),
                                 60000);
        // Which error the server library names, and whether it answers at all before it closes,
        // differs between its versions; it never takes such a body.
        for (const auto& peer : flooding)
            QVERIFY2(peer->status().isEmpty() || peer->status().toInt() >= 400,
                     peer->status().constData());
        // Read whole, the lines would take 32 MB and more.
        QVERIFY2(flooded.memory_kb("VmHWM") < idle_kb + 20 * 1024,
                 qPrintable(QString::number(flooded.memory_kb("VmHWM") - idle_kb)));
        QCOMPARE(send_message_sync(flooded_url, "Still there?", 30)["success"], Json(true));
    }

    void hostile_clients_neither_hold_up_others_nor_stay_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QByteArray>("sent"); // after the handshake
        QTest::newRow("200 idle connections") << 200 << false << QByteArray();
        QTest::newRow("32 silent after the handshake") << 32 << true << QByteArray();
        QTest::newRow("32 stopping in the request line") << 32 << true << QByteArray("POST /ap");
        QTest::newRow("32 stopping in the body")
            << 32 << true << raw_request(R"({"message":)", "16");
    }

    void hostile_clients_neither_hold_up_others_nor_stay() {
        QFETCH(int, count);
        QFETCH(bool, encrypted);
        QFETCH(QByteArray, sent);
        std::vector<std::unique_ptr<RawClient>> hostile;
        int connected = 0;
        for (int i = 0; i < count; ++i) {
            hostile.push_back(std::make_unique<RawClient>(strict_port, encrypted, hostile_address));
            // On a busy machine the stand-in may cut a handshake before it ends: one client less.
            if (!hostile.back()->ready())
                continue;
            ++connected;
            if (!sent.isEmpty())
                hostile.back()->send(sent);
        }
        QVERIFY(connected > 0);
        QCOMPARE(send_message_sync(strict_url, "Answered meanwhile?", 30)["success"], Json(true));
        const QDeadlineTimer deadline(30000);
        for (auto& client : hostile)
            QVERIFY(client->closed_by(deadline));
    }

    // Each sends a request line, then a header byte every 200 ms, far within the client wait:
    // every read comes in time, but the request never ends; only its deadline cuts it. The
    // handshakes run together on this one thread: should it stall past the stand-in's wait for a
    // handshake, they are cut before the trickle begins, so each is made again until it is done.
    void slow_clients_are_cut_off_while_another_is_served() {
        StandinProcess cutter({"--client-wait", "600000", "--request-limit", "10000"});
        const int cutter_port = cutter.wait_until_listening();
        QVERIFY(cutter_port > 0);
        std::vector<std::unique_ptr<QSslSocket>> slow;
        int encrypted = 0;
        for (int i = 0; i < 32; ++i) {
            auto socket = std::make_unique<QSslSocket>();
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setCaCertificates(QSslCertificate::fromPath(test_paths::ca_file));
            socket->setSslConfiguration(configuration);
            QSslSocket* const raw = socket.get();
            connect(raw, &QSslSocket::encrypted, raw, [raw, &encrypted] {
                ++encrypted;
                raw->setProperty("trickling", true);
                raw->write("POST /api/gemini-proxy HTTP/1.1\r\nX-Slow: ");
            });
            const auto again = [raw, cutter_port] {
                QTimer::singleShot(0, raw, [raw, cutter_port] {
                    if (raw->state() == QAbstractSocket::UnconnectedState &&
                        !raw->property("trickling").toBool())
                        raw->connectToHostEncrypted("127.0.0.1", quint16(cutter_port));
                });
            };
            connect(raw, &QAbstractSocket::disconnected, raw, again);
            connect(raw, &QAbstractSocket::errorOccurred, raw, again);
            socket->bind(hostile_address, 0);
            socket->connectToHostEncrypted("127.0.0.1", quint16(cutter_port));
            slow.push_back(std::move(socket));
        }
        QTimer trickle;
        connect(&trickle, &QTimer::timeout, &trickle, [&slow] {
            for (const auto& socket : slow)
                if (socket->isEncrypted())
                    socket->write("x");
        });
        trickle.start(200);
        QTRY_VERIFY_WITH_TIMEOUT(encrypted == int(slow.size()), 120000);

        const QString cutter_url =
            QString("https://127.0.0.1:%1%2").arg(cutter_port).arg(limits_proxy_path);
        auto served = std::async(std::launch::async, [&cutter_url] {
            return send_message_sync(cutter_url, "Served meanwhile?", 60);
        });
        QTRY_VERIFY_WITH_TIMEOUT(
            served.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 120000);
        QCOMPARE(served.get()["success"], Json(true));
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(slow.begin(), slow.end(),
                                             [](const auto& socket) {
                                                 return socket->state() ==
                                                        QAbstractSocket::UnconnectedState;
                                             }),
                                 120000);
    }

private:
    std::unique_ptr<StandinProcess> standin;
    int port = 0;
    QString url;
    // Short deadlines, for the rows that wait until the stand-in cuts a client.
    std::unique_ptr<StandinProcess> strict;
    int strict_port = 0;
    QString strict_url;
};

QTEST_GUILESS_MAIN(TestStandinLimits)
#include "test_standin_limits.moc"
