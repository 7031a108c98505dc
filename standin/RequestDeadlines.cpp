/*
 * Follows each TLS session of the context from its first handshake start to its freeing, and cuts
 * connections that pass their deadline or must make room. The info callback makes a Connection for
 * each session and finds this object through the context's ex data. The serving thread reaches its
 * own Connection through current_connection. The watcher thread scans the list under the mutex and
 * sleeps until the nearest deadline. A connection starts with request_limit_; reading a request
 * clears its deadline, and sending an answer sets the idle limit plus the request limit. The ex
 * data free callback drops the entry when its session is freed.
 */
#include "RequestDeadlines.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>

// Owned by connections_; the session's ex data and the serving thread's current_connection point
// to it until forget removes it.
struct RequestDeadlines::Connection {
    RequestDeadlines* owner;
    SSL* session;
    int socket;
    // Empty when the client is gone before its handshake.
    std::string address;
    Clock::time_point deadline;
    // Between requests as far as the server knows: nothing of a request read yet.
    bool waiting = true;
    // Waiting after an answer that kept the connection open.
    bool kept_alive = false;
    // Set once the socket is shut down; address_full then no longer counts the connection.
    bool cut = false;
};

namespace {

constexpr RequestDeadlines::Clock::time_point no_deadline =
    RequestDeadlines::Clock::time_point::max();

// A thread serves one connection at a time, from its handshake to its end.
thread_local RequestDeadlines::Connection* current_connection = nullptr;

// Both directions: the thread blocked on the socket wakes up at once and ends the connection.
void cut(RequestDeadlines::Connection& connection) {
    ::shutdown(connection.socket, SHUT_RDWR);
    // The maximal deadline keeps watch from cutting the connection again and from waking for it.
    connection.deadline = no_deadline;
    connection.cut = true;
}

// The client gets the TLS closing notice and the end of the stream after the answer; every
// record read afterwards is dropped by OpenSSL, and the read that drops it ends the connection.
void close_after_answer(RequestDeadlines::Connection& connection) {
    SSL_shutdown(connection.session);
    SSL_set_shutdown(connection.session,
                     SSL_get_shutdown(connection.session) | SSL_RECEIVED_SHUTDOWN);
    ::shutdown(connection.socket, SHUT_WR);
}

std::string peer_address(int socket) {
    sockaddr_storage peer{};
    socklen_t size = sizeof(peer);
    // When the client is already gone this gives an empty address, which address_full counts as
    // full, so follow cuts the connection at once.
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
        return {};
    // Any family other than IPv6 is read as IPv4.
    const void* const address =
        peer.ss_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(peer).sin_addr);
    char text[INET6_ADDRSTRLEN] = {};
    return ::inet_ntop(peer.ss_family, address, text, sizeof(text)) ? text : "";
}

} // namespace

RequestDeadlines::RequestDeadlines(SSL_CTX* context, Clock::duration request_limit,
                                   Clock::duration idle_limit, std::size_t most_per_address)
    : context_(context)
    , request_limit_(request_limit)
    , idle_limit_(idle_limit)
    , most_per_address_(most_per_address) {
    // Made before any session gets ex data, so on_session_freed is registered for every followed
    // session.
    session_index(); // registered before any session can be freed
    SSL_CTX_set_ex_data(context_, context_index(), this);
    SSL_CTX_set_info_callback(context_, on_session_event);
    watcher_ = std::thread([this] { watch(); });
}

RequestDeadlines::~RequestDeadlines() {
    // Cleared before the watcher stops, so a handshake starting now finds no owner and is not
    // followed.
    SSL_CTX_set_info_callback(context_, nullptr);
    SSL_CTX_set_ex_data(context_, context_index(), nullptr);
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    watcher_.join();
}

void RequestDeadlines::headers_read() {
    // The deadline stays, so the request limit still covers the body; only cut_waiting_connections
    // now spares the connection.
    update_current([](Connection& connection) { connection.waiting = false; });
}

void RequestDeadlines::request_read() {
    update_current([](Connection& connection) {
        connection.waiting = false;
        // No deadline applies while the answer is being worked out.
        connection.deadline = no_deadline;
    });
}

void RequestDeadlines::answer_sent(bool ends_connection) {
    // With an idle limit of 5 s and a request limit of 30 s, an answer sent at t gives t+35 s,
    // covering both the wait for the next request and the reading of it.
    const Clock::time_point deadline = Clock::now() + idle_limit_ + request_limit_;
    update_current([this, deadline, ends_connection](Connection& connection) {
        connection.waiting = true;
        connection.kept_alive = !ends_connection;
        connection.deadline = deadline;
        // A connection kept alive is cut right away while threads are wanted, so its thread can
        // take another connection.
        if (ends_connection)
            close_after_answer(connection);
        else if (threads_wanted_)
            cut(connection);
    });
}

void RequestDeadlines::threads_wanted(std::size_t count) {
    const std::lock_guard lock(mutex_);
    // Any positive count sets the flag, and idle kept-alive connections are cut at once.
    threads_wanted_ = count > 0;
    if (threads_wanted_)
        cut_kept_alive();
}

void RequestDeadlines::cut_waiting_connections() {
    const std::lock_guard lock(mutex_);
    // The flag is never cleared, so follow also cuts every later connection; connections in the
    // middle of a request are left running.
    cutting_waiting_ = true;
    for (const auto& connection : connections_)
        if (connection->waiting)
            cut(*connection);
}

int RequestDeadlines::context_index() {
    // A function-local static: the index is made once per process and shared by every instance.
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

int RequestDeadlines::session_index() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, on_session_freed);
    return index;
}

void RequestDeadlines::on_session_event(const SSL* session, int where, int) {
    // Only a session's first handshake start is followed: the ex data set by follow makes later
    // events return here.
    if (!(where & SSL_CB_HANDSHAKE_START) || SSL_get_ex_data(session, session_index()))
        return;
    auto* const self = static_cast<RequestDeadlines*>(
        SSL_CTX_get_ex_data(SSL_get_SSL_CTX(session), context_index()));
    // The session is the one this thread is serving; OpenSSL hands it over as const only.
    if (self)
        self->follow(const_cast<SSL*>(session));
}

void RequestDeadlines::on_session_freed(void*, void* connection, CRYPTO_EX_DATA*, int, long,
                                        void*) {
    // Called for every session freed, followed or not; before its socket is closed.
    if (const auto* followed = static_cast<const Connection*>(connection))
        followed->owner->forget(followed);
}

void RequestDeadlines::follow(SSL* session) {
    const int socket = SSL_get_fd(session);
    auto connection = std::make_unique<Connection>(
        Connection{this, session, socket, peer_address(socket), Clock::now() + request_limit_});
    current_connection = connection.get();
    SSL_set_ex_data(session, session_index(), connection.get());
    {
        const std::lock_guard lock(mutex_);
        // A connection over the per-address count, or arriving during cut_waiting_connections, is
        // still listed, but cut; its thread then ends it, and forget removes it.
        if (cutting_waiting_ || address_full(connection->address))
            cut(*connection);
        connections_.push_back(std::move(connection));
    }
    changed_.notify_all();
}

void RequestDeadlines::forget(const Connection* connection) {
    // Only the pointer of the thread that served this connection is cleared.
    if (current_connection == connection)
        current_connection = nullptr;
    const std::lock_guard lock(mutex_);
    connections_.remove_if([connection](const auto& known) { return known.get() == connection; });
}

bool RequestDeadlines::address_full(const std::string& address) const {
    if (address.empty())
        return true;
    const auto open =
        std::count_if(connections_.begin(), connections_.end(), [&address](const auto& connection) {
            return !connection->cut && connection->address == address;
        });
    // With most_per_address_ 2 and two uncut connections from one address, a third from that
    // address is cut.
    return std::size_t(open) >= most_per_address_;
}

void RequestDeadlines::cut_kept_alive() {
    for (const auto& connection : connections_)
        if (connection->waiting && connection->kept_alive && !connection->cut)
            cut(*connection);
}

template <typename Change> void RequestDeadlines::update_current(Change change) {
    // A thread with no followed connection, or one already forgotten, changes nothing.
    if (!current_connection)
        return;
    {
        const std::lock_guard lock(mutex_);
        change(*current_connection);
    }
    // The watcher is notified after the change so it works out the nearest deadline again.
    changed_.notify_all();
}

void RequestDeadlines::watch() {
    std::unique_lock lock(mutex_);
    while (!closing_) {
        const Clock::time_point now = Clock::now();
        Clock::time_point next = no_deadline;
        for (const auto& connection : connections_) {
            // Cutting moves the deadline to the maximum, so expired connections do not count
            // toward next.
            if (connection->deadline <= now)
                cut(*connection);
            else
                next = std::min(next, connection->deadline);
        }
        // With no deadline left, the watcher sleeps until a change or until it is closed.
        if (next == no_deadline)
            changed_.wait(lock);
        else
            changed_.wait_until(lock, next);
    }
}
