#include "StandinPeer.h"
#include "StandinProcess.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <csignal>
#include <future>
#include <iterator>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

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

using Sockets = std::vector<std::unique_ptr<QTcpSocket>>;

// Connections to port from address that never begin their handshake, once the system has made
// them all; none when it did not within a minute.
Sockets connected_from(int port, const QString& address, int count) {
    Sockets sockets;
    for (int i = 0; i < count; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->bind(QHostAddress(address), 0);
        sockets.back()->connectToHost(QHostAddress::LocalHost, quint16(port));
    }
    const auto all_connected = [&sockets] {
        return std::all_of(sockets.begin(), sockets.end(), [](const auto& socket) {
            return socket->state() == QAbstractSocket::ConnectedState;
        });
    };
    if (!QTest::qWaitFor(all_connected, 60000))
        sockets.clear();
    return sockets;
}

// The index of the first socket the stand-in has closed, or their number.
std::size_t first_closed(const Sockets& sockets) {
    return std::size_t(std::find_if(sockets.begin(), sockets.end(),
                                    [](const auto& socket) {
                                        return socket->state() == QAbstractSocket::UnconnectedState;
                                    }) -
                       sockets.begin());
}

// Whether each thread of process pid has stopped on a signal.
bool every_thread_stopped(pid_t pid) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return !threads.isEmpty() &&
           std::all_of(threads.begin(), threads.end(), [&](const QString& id) {
               QFile stat(tasks.filePath(id + "/stat"));
               // The state follows the name in parentheses, which may hold any byte.
               const QByteArray line =
                   stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
               const qsizetype name_end = line.lastIndexOf(')');
               return name_end >= 0 && line.mid(name_end + 2, 1) == "T";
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

struct ContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using ClientContext = std::unique_ptr<SSL_CTX, ContextFree>;

// Trusts the build's certificate authority only.
ClientContext client_context() {
    ClientContext context(SSL_CTX_new(TLS_client_method()));
    if (context && SSL_CTX_load_verify_locations(context.get(), test_paths::ca_file, nullptr) == 1)
        SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    else
        context.reset();
    return context;
}

// A connection that asks for a page with "Connection: close", reads the answer and keeps its
// socket open, never reading the end of the stream after it: a client the stand-in must close
// itself. Made by hand, since a Qt or library client closes its end once the stand-in does. Each
// step waits at most a minute, so that a stand-in that takes no more connections fails the test
// instead of holding it.
class HeldOpenClient {
public:
    HeldOpenClient(SSL_CTX* context, int port, const QByteArray& from)
        : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
        , session_(SSL_new(context)) {
        const timeval step_wait{60, 0};
        sockaddr_in local{};
        local.sin_family = AF_INET;
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(quint16(port));
        answered_ =
            socket_ >= 0 && session_ &&
            ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &step_wait, sizeof(step_wait)) == 0 &&
            ::setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &step_wait, sizeof(step_wait)) == 0 &&
            ::inet_pton(AF_INET, from.constData(), &local.sin_addr) == 1 &&
            ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr) == 1 &&
            ::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0 &&
            ::connect(socket_, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) == 0 &&
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session_), "127.0.0.1") == 1 &&
            SSL_set_fd(session_, socket_) == 1 && SSL_connect(session_) == 1 && ask() &&
            read_answer();
    }
    ~HeldOpenClient() {
        SSL_free(session_);
        if (socket_ >= 0)
            ::close(socket_);
    }
    HeldOpenClient(const HeldOpenClient&) = delete;
    HeldOpenClient& operator=(const HeldOpenClient&) = delete;

    bool answered() const { return answered_; }

private:
    bool ask() {
        const QByteArray request =
            "GET /terms HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        return SSL_write(session_, request.constData(), int(request.size())) == request.size();
    }

    // Up to the answer's last byte, and no further.
    bool read_answer() {
        QByteArray received;
        qsizetype size = -1;
        while (size < 0 || received.size() < size) {
            const qsizetype head_end = received.indexOf("\r\n\r\n");
            if (size < 0 && head_end >= 0) {
                const qsizetype length = received.indexOf("Content-Length: ");
                if (length < 0)
                    return false;
                size = head_end + 4 + received.mid(length + 16).split('\r').value(0).toLongLong();
                continue;
            }
            char block[4096];
            const int wanted =
                int(size < 0 ? 1 : std::min<qsizetype>(4096, size - received.size()));
            const int read = SSL_read(session_, block, wanted);
            if (read <= 0)
                return false;
            received.append(block, read);
        }
        return received.startsWith("HTTP/1.1 200 ") && received.contains("Connection: close");
    }

    const int socket_;
    SSL* const session_;
    bool answered_ = false;
};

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
        // An address keeps 256 open.
        QTest::newRow("256 from one address") << 1 << 256;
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

    // One address holds at most 256 connections: the next one is closed at once, and those it
    // holds stay.
    void connections_beyond_an_address_s_bound_are_closed_at_once() {
        const auto held = connected_from(port, "127.0.5.4", 256);
        QVERIFY(!held.empty());
        const auto beyond = connected_from(port, "127.0.5.4", 1);
        QVERIFY(!beyond.empty());
        QTRY_VERIFY_WITH_TIMEOUT(first_closed(beyond) == 0, 10000);
        QTest::qWait(500);
        QCOMPARE(first_closed(held), held.size());
    }

    // Silent connections and unfinished handshakes from every other loopback address, more than
    // any one address may hold: a request from 127.0.0.1 is answered within a second.
    void a_flood_from_other_addresses_leaves_others_answered() {
        // This end holds every socket too.
        rlimit files{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &files) == 0);
        files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &files) == 0);
        Sockets flood;
        for (int i = 0; i < 1012; ++i) {
            flood.push_back(std::make_unique<QTcpSocket>());
            flood.back()->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i % 253)), 0);
            flood.back()->connectToHost(QHostAddress::LocalHost, quint16(port));
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(flood.begin(), flood.end(),
                                             [](const auto& socket) {
                                                 return socket->state() ==
                                                        QAbstractSocket::ConnectedState;
                                             }),
                                 60000);
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer waited;
            waited.start();
            StandinPeer other(port, "127.0.0.1", terms_request);
            QTRY_VERIFY_WITH_TIMEOUT(other.answered() || other.closed(), 60000);
            QCOMPARE(other.status(), QByteArray("200"));
            QVERIFY2(waited.elapsed() < 1000, qPrintable(QString::number(waited.elapsed())));
        }
    }

    // Connections from other loopback addresses that send endless header lines, each made again
    // as soon as the stand-in refuses and closes it, so that a handshake always waits: pages from
    // 127.0.0.1 are answered while the flood goes on, each well within the two minutes it is kept
    // going (a page took ten seconds and a half under the sanitizers, eight tests sharing two
    // cores).
    void a_reconnecting_flood_from_other_addresses_leaves_others_answered() {
        QByteArray endless_head = "GET /terms HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        while (endless_head.size() < 64 * 1024)
            endless_head += "X-Flood: aaaa\r\n";
        Peers flood(128);
        int made = 0;
        const auto renew = [&] {
            for (auto& peer : flood)
                if (!peer || peer->closed())
                    peer = std::make_unique<StandinPeer>(
                        port, QStringLiteral("127.0.0.%1").arg(2 + made++ % 253), endless_head);
        };
        // The flood is under way once the stand-in has refused and closed each of its first
        // connections.
        QVERIFY(QTest::qWaitFor(
            [&] {
                renew();
                return made >= 2 * int(flood.size());
            },
            60000));
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer waited;
            waited.start();
            StandinPeer other(port, "127.0.0.1", terms_request);
            while (!other.answered() && !other.closed() && waited.elapsed() < 120000) {
                renew();
                QTest::qWait(5);
            }
            QCOMPARE(other.status(), QByteArray("200"));
            QVERIFY2(waited.elapsed() < 30000, qPrintable(QString::number(waited.elapsed())));
        }
    }

    // Connections whose first bytes all arrive while the stand-in cannot run: each is served as
    // soon as it runs again, whether their number fills the server library's batch of events
    // once, twice or not at all, and not only when a later event or a time-out comes.
    void connections_ready_at_once_are_served_at_once_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("100") << 100;
        QTest::newRow("128") << 128;
        QTest::newRow("256") << 256;
    }

    void connections_ready_at_once_are_served_at_once() {
        QFETCH(int, count);
        StandinProcess held({"--client-wait", "600000", "--request-limit", "600000"});
        const int held_port = held.wait_until_listening();
        QVERIFY(held_port > 0);
        Sockets silent = connected_from(held_port, "127.0.9.1", count / 2);
        Sockets others = connected_from(held_port, "127.0.9.2", count - count / 2);
        QVERIFY(!silent.empty() && !others.empty());
        std::move(others.begin(), others.end(), std::back_inserter(silent));
        // Made after them all: once it is answered, the stand-in has taken each of them in.
        StandinPeer page(held_port, "127.0.0.1", terms_request);
        QTRY_VERIFY_WITH_TIMEOUT(page.answered(), 60000);
        QTest::qWait(200);
        const auto pid = pid_t(held.process.processId());
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        const auto resume = qScopeGuard([pid] { ::kill(pid, SIGCONT); });
        QTRY_VERIFY_WITH_TIMEOUT(every_thread_stopped(pid), 10000);
        // Not a handshake: the stand-in closes each connection as soon as it reads it.
        for (const auto& socket : silent) {
            socket->write("GET / HTTP/1.1\r\n\r\n");
            QVERIFY(socket->flush());
        }
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QTRY_COMPARE_WITH_TIMEOUT(std::count_if(silent.begin(), silent.end(),
                                                [](const auto& socket) {
                                                    return socket->state() ==
                                                           QAbstractSocket::UnconnectedState;
                                                }),
                                  long(silent.size()), 20000);
    }

    // Each connection holds a descriptor: the stand-in raises its bound of open files to the most
    // the system lets it have, here from a quarter of it.
    void the_stand_in_may_open_every_file_the_system_allows() {
        rlimit own{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &own) == 0);
        rlimit lowered = own;
        lowered.rlim_cur = std::min<rlim_t>(own.rlim_cur, own.rlim_max / 4);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &lowered) == 0);
        StandinProcess started;
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &own) == 0);
        QVERIFY(started.wait_until_listening() > 0);
        QFile limits(QStringLiteral("/proc/%1/limits").arg(started.process.processId()));
        QVERIFY(limits.open(QIODevice::ReadOnly));
        const auto open_files =
            QRegularExpression(R"(Max open files\s+(\d+)\s+(\d+))").match(limits.readAll());
        QVERIFY(open_files.hasMatch());
        QCOMPARE(open_files.captured(1).toULongLong(), qulonglong(own.rlim_max));
        QCOMPARE(open_files.captured(2).toULongLong(), qulonglong(own.rlim_max));
    }

    // Clients that keep their socket after an answer that closes their connection, more than the
    // stand-in may open files: each still counts, so the oldest make room for the newest, and
    // the stand-in is never left without a descriptor for the next client.
    void held_open_connections_count_until_closed_data() {
        QTest::addColumn<int>("addresses");
        QTest::newRow("one address") << 1;
        // 30 each, within an address's bound: only the bound of all connections makes room.
        QTest::newRow("40 addresses") << 40;
    }

    void held_open_connections_count_until_closed() {
        QFETCH(int, addresses);
        // This end holds every socket too.
        rlimit files{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &files) == 0);
        files.rlim_max = std::max<rlim_t>(files.rlim_max, 4096);
        files.rlim_cur = std::max<rlim_t>(files.rlim_cur, 4096);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &files) == 0);
        // Held open for ten minutes unless the stand-in makes room.
        StandinProcess limited({"--client-wait", "600000", "--request-limit", "600000"},
                               QProcess::ForwardedErrorChannel, StandinProcess::Hashing::quick,
                               1100);
        const int limited_port = limited.wait_until_listening();
        QVERIFY(limited_port > 0);
        const ClientContext context = client_context();
        QVERIFY(context);
        std::vector<std::unique_ptr<HeldOpenClient>> held;
        for (int i = 0; i < 1200; ++i) {
            held.push_back(std::make_unique<HeldOpenClient>(
                context.get(), limited_port,
                QStringLiteral("127.0.7.%1").arg(1 + i % addresses).toLatin1()));
            QVERIFY2(held.back()->answered(), qPrintable(QString::number(i)));
        }
        const auto client = client_of(limited_port, "127.0.0.1");
        const auto signed_in =
            client->Post("/api/login", R"({"email":"nobody@example.com","password":"Wrong1!pw"})",
                         "application/json");
        QVERIFY(signed_in);
        QCOMPARE(signed_in->status, 200);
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
