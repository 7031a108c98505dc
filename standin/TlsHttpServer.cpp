/*
 * Serves HTTPS with cpp-httplib while keeping the connections to itself. Each accepted socket goes
 * straight to the lobby, and a worker runs take_turn for a connection whose client is ready.
 * take_turn finishes the TLS handshake, then serves requests one after another while bytes are
 * pending, and hands the connection back to the lobby to wait when the session needs more. Each
 * request is read and answered through a TlsStream of its own; the handlers' marks reach that
 * stream and its connection through a thread-local pointer that serve_request sets for one
 * request. The shared writes_end_ bounds every write once stop_connections is called.
 */
#include "TlsHttpServer.h"

#include "RequestBytes.h"

#include <openssl/err.h>

#include <stdexcept>

namespace {

// The library's accepting thread hands each socket to the lobby at once, on its own thread:
// taking a socket over never waits for a worker.
class HandOverAtOnce : public httplib::TaskQueue {
public:
    // The job runs at once on the calling thread, with no queue, so shutdown has nothing to wait
    // for.
    void enqueue(std::function<void()> job) override { job(); }
    void shutdown() override {}
};

SSL_CTX* server_context(const std::string& certificate_file, const std::string& key_file) {
    // Any failed step falls through to the free and the throw; SSL_CTX_free does nothing when
    // SSL_CTX_new gave null.
    SSL_CTX* const context = SSL_CTX_new(TLS_server_method());
    if (context && SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1 &&
        SSL_CTX_use_certificate_chain_file(context, certificate_file.c_str()) == 1 &&
        SSL_CTX_use_PrivateKey_file(context, key_file.c_str(), SSL_FILETYPE_PEM) == 1 &&
        SSL_CTX_check_private_key(context) == 1) {
        // Every session made from this context refuses compression and renegotiation.
        SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
        // Writes go on where they stopped when the socket had no room; an idle connection keeps
        // no buffers.
        SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE |
                                      SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER |
                                      SSL_MODE_RELEASE_BUFFERS);
        return context;
    }
    SSL_CTX_free(context);
    throw std::runtime_error("The certificate " + certificate_file + " or the key " + key_file +
                             " cannot be used");
}

// How long answers being made or written may still take once the server stops.
constexpr std::chrono::seconds last_answers_time{1};

// What a handler's marks apply to: the request being served on this thread.
struct ServedRequest {
    ConnectionLobby::Connection& connection;
    TlsStream& stream;
    bool ends_connection = false;
};

// Non-null only while serve_request runs on this thread; elsewhere, and between requests, the
// marks do nothing.
thread_local ServedRequest* served_here = nullptr;

} // namespace

// writes_end_ starts at the clock's largest count, which means no stop yet, so writes are bounded
// by write_wait alone; reads and writes both wait at most client_wait.
TlsHttpServer::TlsHttpServer(const std::string& certificate_file, const std::string& key_file,
                             const Limits& limits, RequestBytes& bytes)
    : context_(server_context(certificate_file, key_file))
    , writes_end_(std::chrono::steady_clock::time_point::max().time_since_epoch().count())
    , limits_(limits)
    , stream_limits_{limits.client_wait, limits.client_wait, limits.request_limit,
                     limits.most_head_bytes, limits.most_framing_bytes}
    , bytes_(bytes)
    , workers_(limits.most_threads)
    , lobby_(context_.get(),
             {limits.client_wait, limits.request_limit, limits.most_per_address,
              limits.most_connections},
             workers_, [this](Connection& connection) { take_turn(connection); }) {
    new_task_queue = [] { return new HandOverAtOnce; };
    // Only for the Keep-Alive header of answers, which counts in whole seconds.
    set_keep_alive_timeout(std::chrono::ceil<std::chrono::seconds>(limits.client_wait).count());
    // serve_request counts requests against the same number and tells process_request which
    // request is the last.
    set_keep_alive_max_count(limits.requests_per_connection);
}

TlsHttpServer::~TlsHttpServer() {
    // Stopping first fixes the end for writes, so a worker still writing an answer is bounded
    // while shutdown waits for it.
    stop_connections();
    workers_.shutdown();
}

void TlsHttpServer::headers_read() {
    if (!served_here)
        return;
    served_here->stream.head_read();
    lobby_.head_read(served_here->connection);
}

void TlsHttpServer::request_read() {
    if (!served_here)
        return;
    served_here->stream.request_read();
    lobby_.request_read(served_here->connection);
}

void TlsHttpServer::answer_sent(bool ends_connection) {
    if (served_here)
        served_here->ends_connection = ends_connection;
}

TlsStream::HeadFault TlsHttpServer::head_fault() const {
    return served_here ? served_here->stream.head_fault() : TlsStream::HeadFault::none;
}

void TlsHttpServer::stop_connections() {
    const auto last_answers_end = std::chrono::steady_clock::now() + last_answers_time;
    auto not_stopped = std::chrono::steady_clock::time_point::max().time_since_epoch().count();
    // The exchange only replaces the "not stopped" value, so the first call fixes the end and
    // later calls keep it. Example: a stop at t and a finish at t+0.5s both use t+1s.
    writes_end_.compare_exchange_strong(not_stopped, last_answers_end.time_since_epoch().count());
    lobby_.stop();
}

bool TlsHttpServer::finish() {
    stop_connections();
    const std::chrono::steady_clock::time_point last_answers_end{
        std::chrono::steady_clock::duration(writes_end_.load())};
    // Waits only until the end fixed by the first stop, so a finish after a stop waits less than a
    // second.
    return workers_.wind_down(last_answers_end);
}

bool TlsHttpServer::process_and_close_socket(socket_t socket) {
    // The socket is not served here: the lobby takes it over, and the accepting thread goes back
    // at once.
    lobby_.admit(socket);
    return true;
}

void TlsHttpServer::take_turn(Connection& connection) {
    // The handshake may take several turns, and each WANT_READ or WANT_WRITE returns the
    // connection to the lobby until the client sends more.
    if (!connection.handshaken && !finish_handshake(connection))
        return;
    for (;;) {
        char first = 0;
        ERR_clear_error();
        // Peeking one byte consumes nothing and tells whether a request has begun, so requests
        // sent together are served in turn without going back to the lobby.
        const int peeked = SSL_peek(connection.session, &first, 1);
        if (peeked > 0) {
            if (!serve_request(connection))
                return;
            continue;
        }
        // WANT_WRITE makes the lobby wait for room to write, since TLS may have to send before it
        // reads; any other outcome, a closed session included, closes the connection.
        switch (SSL_get_error(connection.session, peeked)) {
        case SSL_ERROR_WANT_READ:
            return lobby_.wait_for_client(connection);
        case SSL_ERROR_WANT_WRITE:
            return lobby_.wait_for_client(connection, true);
        default:
            return lobby_.close(connection);
        }
    }
}

bool TlsHttpServer::finish_handshake(Connection& connection) {
    ERR_clear_error();
    // On the non-blocking socket SSL_accept returns 1 only once the handshake is done.
    const int result = SSL_accept(connection.session);
    if (result == 1) {
        connection.handshaken = true;
        return true;
    }
    switch (SSL_get_error(connection.session, result)) {
    case SSL_ERROR_WANT_READ:
        lobby_.wait_for_client(connection);
        break;
    case SSL_ERROR_WANT_WRITE:
        lobby_.wait_for_client(connection, true);
        break;
    default:
        lobby_.close(connection);
    }
    return false;
}

// False when the connection was handed back to the lobby.
bool TlsHttpServer::serve_request(Connection& connection) {
    // When the lobby refuses a new request on this connection, the connection is closed before any
    // byte is read.
    if (!lobby_.request_started(connection)) {
        lobby_.close(connection);
        return false;
    }
    // A fresh stream for each request starts its head count, its fault and its deadline anew.
    TlsStream stream(
        connection.session, connection.socket, stream_limits_,
        [this](std::size_t bytes) { return bytes_.take(bytes); }, writes_end_);
    ServedRequest served{connection, stream};
    served_here = &served;
    bool ended_by_client = false;
    // Counted before serving: with a bound of 100, the 100th request is the last.
    const bool last = ++connection.requests >= limits_.requests_per_connection;
    const bool answered =
        process_request(stream, last, ended_by_client, [&connection](httplib::Request& request) {
            request.ssl = connection.session;
        });
    // The pointer is cleared and the request's bytes given back whatever the outcome, before the
    // connection is handed on.
    served_here = nullptr;
    bytes_.give_back();
    // An answer that closes the connection goes out before the close. A failed exchange, or a
    // client that ended the connection, closes it at once. Otherwise take_turn looks for the next
    // request.
    if (served.ends_connection)
        lobby_.close_after_answer(connection);
    else if (!answered || ended_by_client)
        lobby_.close(connection);
    else
        return true;
    return false;
}
