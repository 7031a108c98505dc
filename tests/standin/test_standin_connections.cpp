#include "StandinPeer.h"
#include "StandinProcess.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <future>
#include <memory>
#include <vector>

#include <signal.h>

namespace {

using Json = nlohmann::ordered_json;
using Peers = std::vector<std::unique_ptr<StandinPeer>>;

const QByteArray terms_request = "GET /terms HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
// Must never be served when it follows a refused request.
const QByteArray hidden_request = "GET /privacy HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

QByteArray post_head(const QByteArray& path, const QByteArray& headers) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
           headers + "\r\n";
}

QByteArray with_length(const QByteArray& path, const QByteArray& headers, const QByteArray& body) {
    return post_head(path,
                     headers + "Content-Length: " + QByteArray::number(body.size()) + "\r\n") +
           body;
}

// Connections that were answered, or closed, or never made; Qt reports each as an event.
bool all_settled(const Peers& peers) {
    return std::all_of(peers.begin(), peers.end(),
                       [](const auto& peer) { return peer->answered() || peer->closed(); });
}

long open_count(const Peers& peers) {
    return std::count_if(peers.begin(), peers.end(),
                         [](const auto& peer) { return !peer->closed(); });
}

long answered_count(const Peers& peers, const QByteArray& status) {
    return std::count_if(peers.begin(), peers.end(), [&status](const auto& peer) {
        return peer->answered() && peer->status() == status;
    });
}

std::unique_ptr<httplib::SSLClient> client_of(int port, const std::string& address) {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    client->set_ca_cert_path(test_paths::ca_file);
    client->enable_server_certificate_verification(true);
    client->set_interface(address);
    client->set_read_timeout(60);
    return client;
}

} // namespace

class TestStandinConnections : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        std::signal(SIGPIPE, SIG_IGN);
        // Connections wait ten minutes for their next bytes: whatever holds one holds it for the
        // whole test, unless the stand-in lets it go.
        standin = std::make_unique<StandinProcess>(
            QStringList{"--client-wait", "600000", "--request-limit", "600000"});
        port = standin->wait_until_listening();
        QVERIFY(port > 0);
    }
    void cleanupTestCase() { standin.reset(); }

    void kept_alive_connections_leave_threads_for_others_data() {
        QTest::addColumn<int>("addresses");
        QTest::addColumn<int>("most_open");
        // The stand-in serves 256 connections at once; an address keeps 32 open.
        QTest::newRow("256 from one address") << 1 << 32;
        QTest::newRow("256 from 16 addresses") << 16 << 256;
    }

    void kept_alive_connections_leave_threads_for_others() {
        QFETCH(int, addresses);
        QFETCH(int, most_open);
        const int first = next_address;
        next_address += addresses;
        Peers hog;
        for (int i = 0; i < 256; ++i)
            hog.push_back(std::make_unique<StandinPeer>(
                port, QStringLiteral("127.0.1.%1").arg(first + i % addresses), terms_request));
        QTRY_VERIFY_WITH_TIMEOUT(all_settled(hog), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(open_count(hog) <= most_open, 60000);

        StandinPeer other(port, "127.0.0.1", terms_request);
        QTRY_VERIFY_WITH_TIMEOUT(other.answered(), 30000);
        QCOMPARE(other.status(), QByteArray("200"));
    }

    // Waiting connections of an address give way to its next one, the one that has waited longest
    // first: the program shares its address with every other local process.
    void waiting_connections_make_room_for_their_address_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("silent after the handshake") << "127.0.5.1" << QByteArray();
        QTest::newRow("idle after a request") << "127.0.5.2" << terms_request;
    }

    void waiting_connections_make_room_for_their_address() {
        QFETCH(QString, address);
        QFETCH(QByteArray, sent);
        // One after another, so that each has waited longer than the next.
        Peers waiting;
        for (int i = 0; i < 32; ++i) {
            waiting.push_back(std::make_unique<StandinPeer>(port, address, sent));
            const StandinPeer& peer = *waiting.back();
            QTRY_VERIFY_WITH_TIMEOUT(sent.isEmpty() ? peer.was_encrypted() : peer.answered(),
                                     60000);
        }
        StandinPeer newcomer(port, address, terms_request);
        QTRY_VERIFY_WITH_TIMEOUT(newcomer.answered() || newcomer.closed(), 60000);
        QCOMPARE(newcomer.status(), QByteArray("200"));
        QTRY_COMPARE_WITH_TIMEOUT(open_count(waiting), long(waiting.size()) - 1, 60000);
        // The stand-in takes a connection's wait to begin a moment after its client sees the
        // handshake or answer end, so two neighbours may swap; never the newest and the oldest.
        const auto cut = std::find_if(waiting.begin(), waiting.end(),
                                      [](const auto& peer) { return peer->closed(); });
        QVERIFY2(cut - waiting.begin() < 2, qPrintable(QString::number(cut - waiting.begin())));
    }

    // Connections that never finish their handshake, each from an address of its own, more than
    // the stand-in has threads.
    void unfinished_handshakes_hold_up_no_one() {
        std::vector<std::unique_ptr<QTcpSocket>> unfinished;
        for (int i = 0; i < 300; ++i) {
            unfinished.push_back(std::make_unique<QTcpSocket>());
            unfinished.back()->bind(
                QHostAddress(QStringLiteral("127.6.%1.%2").arg(i / 200).arg(1 + i % 200)), 0);
            unfinished.back()->connectToHost(QHostAddress::LocalHost, quint16(port));
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(unfinished.begin(), unfinished.end(),
                                             [](const auto& socket) {
                                                 return socket->state() ==
                                                        QAbstractSocket::ConnectedState;
                                             }),
                                 60000);
        StandinPeer other(port, "127.0.0.1", terms_request);
        QTRY_VERIFY_WITH_TIMEOUT(other.answered() || other.closed(), 60000);
        QCOMPARE(other.status(), QByteArray("200"));
    }

    // As HTTP/1.1 has it: in the order sent, on the same connection, which stays open.
    void requests_sent_together_are_answered_in_order() {
        StandinPeer peer(port, "127.0.2.3",
                         terms_request + hidden_request +
                             "GET /contact HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(peer.received().count("HTTP/1.1 200 OK") == 3 || peer.closed(),
                                 60000);
        const QByteArray& received = peer.received();
        QCOMPARE(received.count("HTTP/1.1 200 OK"), 3);
        const qsizetype terms = received.indexOf("Terms of Service");
        const qsizetype privacy = received.indexOf("Privacy Policy");
        const qsizetype contact = received.indexOf("<title>Contact");
        QVERIFY(terms >= 0 && terms < privacy && privacy < contact);
        QVERIFY(!received.contains("Connection: close"));
        QVERIFY(!peer.closed());
    }

    void a_refused_sign_in_is_answered_at_once() {
        const std::string body =
            Json{{"email", "refused@example.com"}, {"password", "Wrong1!pw"}}.dump();
        const auto client = client_of(port, "127.0.2.1");
        client->set_keep_alive(true);
        // Wrong passwords until the limit is reached.
        int status = 0;
        for (int i = 0; i < 20 && status != 429; ++i) {
            const auto result = client->Post("/api/login", body, "application/json");
            QVERIFY(result);
            status = result->status;
        }
        QCOMPARE(status, 429);
        // Each refusal holding its thread for a second would take 20 s here.
        auto refusals = std::async(std::launch::async, [&] {
            int refused = 0;
            for (int i = 0; i < 20; ++i) {
                const auto result = client->Post("/api/login", body, "application/json");
                refused += result && result->status == 429 && result->has_header("Retry-After");
            }
            return refused;
        });
        QTRY_VERIFY_WITH_TIMEOUT(
            refusals.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 10000);
        QCOMPARE(refusals.get(), 20);
    }

    void nothing_after_a_refused_request_is_served_data() {
        QTest::addColumn<QByteArray>("sent"); // the hidden request follows
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("413 for a declared length over the limit")
            << post_head("/api/login", "Content-Length: 1073741824\r\n") << QByteArray("413");
        QTest::newRow("411 for chunks on an account path")
            << post_head("/api/login", "Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\n"
            << QByteArray("411");
        QTest::newRow("411 for a body without a length")
            << post_head("/api/login", "") << QByteArray("411");
        QTest::newRow("415 for a compressed body")
            << with_length("/api/login", "Content-Encoding: gzip\r\n", hidden_request)
            << QByteArray("415");
        QTest::newRow("400 for a length and chunks")
            << post_head("/api/gemini-proxy", "Transfer-Encoding: chunked\r\nContent-Length: " +
                                                  QByteArray::number(5 + hidden_request.size()) +
                                                  "\r\n") +
                   "0\r\n\r\n"
            << QByteArray("400");
        QTest::newRow("400 for chunk trailers")
            << post_head("/api/gemini-proxy", "Transfer-Encoding: chunked\r\n") +
                   "2\r\n{}\r\n0\r\nX-Trailer: 1\r\nX-Trailer: 2\r\n\r\n"
            << QByteArray("400");
        QTest::newRow("400 for a malformed request line")
            << QByteArray("NOT A REQUEST\r\n\r\n") << QByteArray("400");
    }

    void nothing_after_a_refused_request_is_served() {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, status);
        StandinPeer peer(port, "127.0.2.2", sent + hidden_request);
        QTRY_VERIFY_WITH_TIMEOUT(peer.closed(), 30000);
        QCOMPARE(peer.status(), status);
        QVERIFY2(!peer.received().contains("Privacy"), peer.received().constData());
        QCOMPARE(peer.received().count("HTTP/1.1 "), 1);
        QCOMPARE(peer.received().count("Connection: close"), 1);
    }

    void new_connections_wait_while_the_stand_in_takes_none() {
        // Stopped, the stand-in accepts nothing: only the system's queue of its listening socket
        // holds the new connections. One that did not fit would be dropped and retried by its
        // client a second or more later.
        ::kill(pid_t(standin->process.processId()), SIGSTOP);
        const auto go_on =
            qScopeGuard([&] { ::kill(pid_t(standin->process.processId()), SIGCONT); });
        // A burst beyond what 50 clients connecting anew at once bring.
        std::vector<std::unique_ptr<QTcpSocket>> burst;
        for (int i = 0; i < 100; ++i) {
            burst.push_back(std::make_unique<QTcpSocket>());
            burst.back()->bind(QHostAddress("127.0.4.1"), 0);
            burst.back()->connectToHost(QHostAddress::LocalHost, quint16(port));
        }
        const auto connected = [&burst] {
            return std::count_if(burst.begin(), burst.end(), [](const auto& socket) {
                return socket->state() == QAbstractSocket::ConnectedState;
            });
        };
        QTRY_COMPARE_WITH_TIMEOUT(connected(), long(burst.size()), 20000);
    }

    void request_bytes_held_at_once_are_bounded() {
        const std::string prompt = Json{{"message", std::string(6 * 1024 * 1024, 'a')}}.dump();
        // 40 prompts of 6 MiB announced from two addresses, their bodies held back.
        Peers held;
        for (int i = 0; i < 40; ++i)
            held.push_back(std::make_unique<StandinPeer>(
                port, QStringLiteral("127.0.3.%1").arg(1 + i % 2),
                post_head("/api/gemini-proxy",
                          "Content-Length: " + QByteArray::number(qsizetype(prompt.size())) +
                              "\r\n")));
        QTRY_VERIFY_WITH_TIMEOUT(answered_count(held, "503") >= 30, 30000);
        for (const auto& peer : held)
            if (peer->answered()) {
                QCOMPARE(peer->status(), QByteArray("503"));
                QVERIFY(peer->received().contains("Retry-After: 1\r\n"));
                QTRY_VERIFY_WITH_TIMEOUT(peer->closed(), 30000);
            }
        // Whatever the held requests took comes back when they end.
        held.clear();
        const auto client = client_of(port, "127.0.3.3");
        const auto status_of_prompt = [&] {
            const auto answer = client->Post("/api/gemini-proxy", prompt, "application/json");
            return answer ? answer->status : 0;
        };
        // 503 until the stand-in has seen the held requests end.
        QTRY_COMPARE_WITH_TIMEOUT(status_of_prompt(), 200, 30000);
    }

private:
    std::unique_ptr<StandinProcess> standin;
    int port = 0;
    int next_address = 1;
};

QTEST_GUILESS_MAIN(TestStandinConnections)
#include "test_standin_connections.moc"
