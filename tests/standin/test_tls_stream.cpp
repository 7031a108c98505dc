#include "TestPaths.h"
#include "TlsStream.h"

#include <QTest>

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr std::size_t block = 4096;
constexpr std::size_t most_head_bytes = 16 * 1024;

struct SessionFree {
    void operator()(SSL* session) const { SSL_free(session); }
};
struct ContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using Session = std::unique_ptr<SSL, SessionFree>;
using Context = std::unique_ptr<SSL_CTX, ContextFree>;

// Both ends of a TLS session over a pair of sockets that do not block, in this one thread.
class SessionPair {
public:
    SessionPair() {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets_) != 0)
            sockets_[0] = sockets_[1] = -1;
    }
    ~SessionPair() {
        server_.reset();
        client_.reset();
        for (const int socket : sockets_)
            if (socket >= 0)
                ::close(socket);
    }
    SessionPair(const SessionPair&) = delete;
    SessionPair& operator=(const SessionPair&) = delete;

    // False when the session cannot be set up.
    bool handshake() {
        if (sockets_[0] < 0 || !server_context_ || !client_context_ ||
            SSL_CTX_use_certificate_chain_file(server_context_.get(),
                                               test_paths::server_certificate) != 1 ||
            SSL_CTX_use_PrivateKey_file(server_context_.get(), test_paths::server_key,
                                        SSL_FILETYPE_PEM) != 1)
            return false;
        server_.reset(SSL_new(server_context_.get()));
        client_.reset(SSL_new(client_context_.get()));
        SSL_set_fd(server_.get(), sockets_[0]);
        SSL_set_fd(client_.get(), sockets_[1]);
        SSL_set_accept_state(server_.get());
        SSL_set_connect_state(client_.get());
        // Each step either ends its side or waits for bytes the other side sends in its own.
        for (int step = 0; step < 100; ++step) {
            const int accepted = SSL_do_handshake(server_.get());
            const int connected = SSL_do_handshake(client_.get());
            if (accepted == 1 && connected == 1)
                return true;
        }
        return false;
    }
    bool send(const std::string& bytes) {
        return SSL_write(client_.get(), bytes.data(), int(bytes.size())) == int(bytes.size());
    }
    SSL* server() const { return server_.get(); }
    int server_socket() const { return sockets_[0]; }

private:
    int sockets_[2] = {-1, -1};
    Context server_context_{SSL_CTX_new(TLS_server_method())};
    Context client_context_{SSL_CTX_new(TLS_client_method())};
    Session server_;
    Session client_;
};

// A connection's writing end that takes none of the bytes written to it, reporting neither an
// error nor a retry, and counts the writes tried; from the hundredth it fails them.
class TakingNothing {
public:
    TakingNothing()
        : method_(BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "taking nothing")) {
        BIO_meth_set_create(method_, [](BIO* bio) {
            BIO_set_init(bio, 1);
            return 1;
        });
        BIO_meth_set_write(method_, [](BIO* bio, const char*, int) {
            int& tries = *static_cast<int*>(BIO_get_data(bio));
            return ++tries < 100 ? 0 : -1;
        });
        BIO_meth_set_ctrl(method_, [](BIO*, int command, long, void*) -> long {
            return command == BIO_CTRL_FLUSH ? 1 : 0;
        });
    }
    ~TakingNothing() { BIO_meth_free(method_); }
    TakingNothing(const TakingNothing&) = delete;
    TakingNothing& operator=(const TakingNothing&) = delete;

    // Made the writing end of session, which owns it from now on.
    void take_writes_of(SSL* session) {
        BIO* const bio = BIO_new(method_);
        BIO_set_data(bio, &tries_);
        SSL_set0_wbio(session, bio);
    }
    int tries() const { return tries_; }

private:
    BIO_METHOD* const method_;
    int tries_ = 0;
};

} // namespace

// The stream a request is read from, on a real TLS session.
class TestTlsStream : public QObject {
    Q_OBJECT

private slots:
    // The head takes its room among the request bytes a block ahead of the bytes it reads: with
    // room for some blocks it reads exactly those, and not one byte before its first block.
    void a_head_reads_only_the_blocks_it_took_data() {
        QTest::addColumn<int>("blocks");
        QTest::newRow("no room") << 0;
        QTest::newRow("one block") << 1;
        QTest::newRow("three blocks") << 3;
    }
    void a_head_reads_only_the_blocks_it_took() {
        QFETCH(int, blocks);
        SessionPair pair;
        QVERIFY(pair.handshake());
        QVERIFY(pair.send("GET / HTTP/1.1\r\nX-Long: " + std::string(most_head_bytes, 'a') +
                          "\r\n\r\n"));
        std::vector<std::size_t> takes;
        const TlsStream::SharedTime writes_end{std::numeric_limits<TlsStream::Clock::rep>::max()};
        TlsStream stream(
            pair.server(), pair.server_socket(), {60s, 60s, 600s, most_head_bytes, 1},
            [&](std::size_t bytes) {
                takes.push_back(bytes);
                return takes.size() <= std::size_t(blocks);
            },
            writes_end);
        // One byte per read, as the library reads a head.
        std::size_t read = 0;
        char byte = 0;
        while (read <= most_head_bytes && stream.read(&byte, 1) == 1)
            ++read;
        QCOMPARE(read, std::size_t(blocks) * block);
        QCOMPARE(takes, std::vector<std::size_t>(std::size_t(blocks) + 1, block));
        QCOMPARE(int(stream.head_fault()), int(TlsStream::HeadFault::no_room));
    }

    // An answer's write that the connection takes none of fails at once: tried again, it would
    // be tried for ever.
    void a_write_taken_by_none_fails() {
        // Outlives the session, which frees its writing end.
        TakingNothing connection;
        SessionPair pair;
        QVERIFY(pair.handshake());
        connection.take_writes_of(pair.server());
        const TlsStream::SharedTime writes_end{std::numeric_limits<TlsStream::Clock::rep>::max()};
        TlsStream stream(
            pair.server(), pair.server_socket(), {60s, 60s, 600s, most_head_bytes, 1},
            [](std::size_t) { return true; }, writes_end);
        const std::string answer = "HTTP/1.1 200 OK\r\n\r\n";
        QCOMPARE(stream.write(answer.data(), answer.size()), ssize_t(-1));
        QCOMPARE(connection.tries(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTlsStream)
#include "test_tls_stream.moc"
