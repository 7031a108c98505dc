#include "RequestDeadlines.h"

#include <sys/socket.h>

#include <algorithm>

struct RequestDeadlines::Connection {
    RequestDeadlines* owner;
    int socket;
    Clock::time_point deadline;
    // Between requests as far as the server knows: nothing of a request read yet.
    bool waiting;
};

namespace {

constexpr RequestDeadlines::Clock::time_point no_deadline =
    RequestDeadlines::Clock::time_point::max();

// A thread serves one connection at a time, from its handshake to its end.
thread_local RequestDeadlines::Connection* current_connection = nullptr;

// Both directions: the thread blocked on the socket wakes up at once and ends the connection.
void cut(RequestDeadlines::Connection& connection) {
    ::shutdown(connection.socket, SHUT_RDWR);
    connection.deadline = no_deadline;
}

} // namespace

RequestDeadlines::RequestDeadlines(SSL_CTX* context, Clock::duration request_limit,
                                   Clock::duration idle_limit)
    : context_(context)
    , request_limit_(request_limit)
    , idle_limit_(idle_limit) {
    session_index(); // registered before any session can be freed
    SSL_CTX_set_ex_data(context_, context_index(), this);
    SSL_CTX_set_info_callback(context_, on_session_event);
    watcher_ = std::thread([this] { watch(); });
}

RequestDeadlines::~RequestDeadlines() {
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
    update_current([](Connection& connection) { connection.waiting = false; });
}

void RequestDeadlines::request_read() {
    update_current([](Connection& connection) {
        connection.waiting = false;
        connection.deadline = no_deadline;
    });
}

void RequestDeadlines::answer_sent() {
    const Clock::time_point deadline = Clock::now() + idle_limit_ + request_limit_;
    update_current([deadline](Connection& connection) {
        connection.waiting = true;
        connection.deadline = deadline;
    });
}

void RequestDeadlines::cut_waiting_connections() {
    const std::lock_guard lock(mutex_);
    cutting_waiting_ = true;
    for (const auto& connection : connections_)
        if (connection->waiting)
            cut(*connection);
}

int RequestDeadlines::context_index() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

int RequestDeadlines::session_index() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, on_session_freed);
    return index;
}

void RequestDeadlines::on_session_event(const SSL* session, int where, int) {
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
    auto connection = std::make_unique<Connection>(
        Connection{this, SSL_get_fd(session), Clock::now() + request_limit_, true});
    current_connection = connection.get();
    SSL_set_ex_data(session, session_index(), connection.get());
    {
        const std::lock_guard lock(mutex_);
        if (cutting_waiting_)
            cut(*connection);
        connections_.push_back(std::move(connection));
    }
    changed_.notify_all();
}

void RequestDeadlines::forget(const Connection* connection) {
    if (current_connection == connection)
        current_connection = nullptr;
    const std::lock_guard lock(mutex_);
    connections_.remove_if([connection](const auto& known) { return known.get() == connection; });
}

template <typename Change> void RequestDeadlines::update_current(Change change) {
    if (!current_connection)
        return;
    {
        const std::lock_guard lock(mutex_);
        change(*current_connection);
    }
    changed_.notify_all();
}

void RequestDeadlines::watch() {
    std::unique_lock lock(mutex_);
    while (!closing_) {
        const Clock::time_point now = Clock::now();
        Clock::time_point next = no_deadline;
        for (const auto& connection : connections_) {
            if (connection->deadline <= now)
                cut(*connection);
            else
                next = std::min(next, connection->deadline);
        }
        if (next == no_deadline)
            changed_.wait(lock);
        else
            changed_.wait_until(lock, next);
    }
}
