#include "ConnectionLobby.h"

#include "ConnectionWorkers.h"
#include "SocketAddress.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <stdexcept>

namespace {

// What a lingering connection reads and drops at most before it is closed all the same.
constexpr std::size_t most_drained = 1024 * 1024;

// Workers wait on the socket with poll, under their own deadlines; a small answer is sent at once
// rather than held back for an acknowledgement.
void prepare(int socket) {
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

} // namespace

ConnectionLobby::ConnectionLobby(SSL_CTX* context, Limits limits, ConnectionWorkers& workers,
                                 Turn take_turn)
    : context_(context)
    , limits_(limits)
    , workers_(workers)
    , take_turn_(std::move(take_turn))
    , epoll_(::epoll_create1(EPOLL_CLOEXEC))
    , wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = nullptr;
    if (epoll_ < 0 || wake_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event) != 0)
        throw std::runtime_error("Cannot wait on connections");
    waiter_ = std::thread([this] { run(); });
}

ConnectionLobby::~ConnectionLobby() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake();
    waiter_.join();
    for (const auto& [key, connection] : connections_) {
        SSL_free(connection->session);
        ::close(connection->socket);
    }
    ::close(wake_);
    ::close(epoll_);
}

void ConnectionLobby::admit(int socket) {
    prepare(socket);
    std::string address = socket_address(socket).ip;
    const std::lock_guard lock(mutex_);
    SSL* const session = stopping_ || address.empty() ? nullptr : SSL_new(context_);
    const Room room = session ? make_room(address) : Room::none;
    if (room == Room::none || SSL_set_fd(session, socket) != 1) {
        SSL_free(session);
        ::close(socket);
        return;
    }
    SSL_set_accept_state(session);
    auto owned = std::make_unique<Connection>();
    Connection& connection = *owned;
    connection.socket = socket;
    connection.session = session;
    connection.address = std::move(address);
    connection.admitted = Clock::now();
    connections_.emplace(&connection, std::move(owned));
    ++counted_;
    if (room == Room::later)
        return wait_for_room(connection);
    let_in(connection);
}

void ConnectionLobby::wait_for_client(Connection& connection, bool for_writing) {
    const std::lock_guard lock(mutex_);
    connection.reading_head = connection.answering = false;
    if (connection.cut || stopping_)
        return discard(connection);
    const Clock::time_point now = Clock::now();
    connection.waiting_since = now;
    const Clock::time_point deadline =
        connection.handshaken
            ? now + limits_.client_wait
            : std::min(now + limits_.client_wait, connection.admitted + limits_.handshake_limit);
    arm(connection, for_writing ? EPOLLOUT : EPOLLIN, deadline);
}

bool ConnectionLobby::request_started(Connection& connection) {
    const std::lock_guard lock(mutex_);
    connection.waiting_since = Clock::now();
    connection.reading_head = true;
    connection.answering = false;
    if (crowded(connection.address))
        wake();
    return !stopping_ && !connection.cut;
}

void ConnectionLobby::head_read(Connection& connection) {
    const std::lock_guard lock(mutex_);
    connection.reading_head = false;
}

void ConnectionLobby::request_read(Connection& connection) {
    const std::lock_guard lock(mutex_);
    connection.answering = true;
}

void ConnectionLobby::close(Connection& connection) {
    const std::lock_guard lock(mutex_);
    discard(connection);
}

void ConnectionLobby::close_after_answer(Connection& connection) {
    // Reading on would serve what the client sent after the answer; its bytes are dropped unread
    // instead, and the client gets the whole answer before the connection is closed: closing at
    // once with bytes unread would reset the connection, and the answer with it.
    SSL_shutdown(connection.session);
    ::shutdown(connection.socket, SHUT_WR);
    const std::lock_guard lock(mutex_);
    connection.reading_head = connection.answering = false;
    if (connection.cut || stopping_)
        return discard(connection);
    // Its socket is held until the client closes it: it counts as a connection waiting on its
    // client, and makes room at once, having no request left to send.
    connection.lingering = true;
    connection.waiting_since = Clock::now();
    arm(connection, EPOLLIN, connection.waiting_since + limits_.client_wait);
}

void ConnectionLobby::stop() {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    for (const auto& [key, connection] : connections_)
        if (!connection->answering)
            cut(*connection);
}

void ConnectionLobby::run() {
    std::array<epoll_event, 256> events{};
    for (;;) {
        const int timeout = milliseconds_to_next_deadline();
        const int count = ::epoll_wait(epoll_, events.data(), int(events.size()), timeout);
        const std::lock_guard lock(mutex_);
        if (closing_)
            return;
        for (int i = 0; i < count; ++i) {
            if (events[std::size_t(i)].data.ptr) {
                on_ready(*static_cast<Connection*>(events[std::size_t(i)].data.ptr));
                continue;
            }
            std::uint64_t wakes = 0;
            [[maybe_unused]] const auto read = ::read(wake_, &wakes, sizeof(wakes));
        }
        expire();
        let_waiting_in();
    }
}

// The next deadline, or the next moment a newcomer waiting for room may be let in.
int ConnectionLobby::milliseconds_to_next_deadline() {
    const std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    Clock::time_point next =
        deadlines_.empty() ? Clock::time_point::max() : deadlines_.begin()->first;
    for (const std::string& address : crowded_)
        if (const auto found = addresses_.find(address); found != addresses_.end())
            next = std::min(next, room_time(found->second, now));
    if (next == Clock::time_point::max())
        return -1;
    return int(
        std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(next - now).count()));
}

void ConnectionLobby::on_ready(Connection& connection) {
    leave_lobby(connection);
    if (connection.cut)
        return discard(connection);
    if (connection.lingering)
        return drain(connection);
    workers_.enqueue([this, &connection] { take_turn_(connection); });
}

void ConnectionLobby::drain(Connection& connection) {
    std::array<char, 16384> dropped{};
    for (;;) {
        const ssize_t received = ::recv(connection.socket, dropped.data(), dropped.size(), 0);
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return arm(connection, EPOLLIN, connection.deadline);
        if (received <= 0)
            return discard(connection);
        connection.bytes_drained += std::size_t(received);
        if (connection.bytes_drained > most_drained)
            return discard(connection);
    }
}

void ConnectionLobby::expire() {
    const Clock::time_point now = Clock::now();
    while (!deadlines_.empty() && deadlines_.begin()->first <= now)
        discard(*deadlines_.begin()->second);
}

void ConnectionLobby::arm(Connection& connection, unsigned events, Clock::time_point deadline) {
    epoll_event event{};
    event.events = events | EPOLLONESHOT;
    event.data.ptr = &connection;
    if (::epoll_ctl(epoll_, EPOLL_CTL_MOD, connection.socket, &event) != 0)
        return discard(connection);
    set_deadline(connection, deadline);
    // A connection waiting on its client again may make room once its fair chance is over.
    if (crowded(connection.address))
        wake();
}

void ConnectionLobby::set_deadline(Connection& connection, Clock::time_point deadline) {
    connection.in_lobby = true;
    connection.deadline = deadline;
    const auto [entry, inserted] = deadlines_.emplace(deadline, &connection);
    if (entry == deadlines_.begin())
        wake();
}

void ConnectionLobby::leave_lobby(Connection& connection) {
    if (!connection.in_lobby)
        return;
    deadlines_.erase({connection.deadline, &connection});
    connection.in_lobby = false;
}

// Room for a newcomer of address: made by cutting a connection, later, once one of the address
// may be cut (behind the newcomers already waiting), or none.
ConnectionLobby::Room ConnectionLobby::make_room(const std::string& address) {
    const Clock::time_point now = Clock::now();
    Room room = Room::made;
    const auto same = addresses_.find(address);
    if (same != addresses_.end() && (!same->second.waiting.empty() ||
                                     same->second.counted.size() >= limits_.most_per_address)) {
        Connection* const oldest =
            same->second.waiting.empty() ? longest_waiting(same->second.counted, now) : nullptr;
        if (oldest)
            cut(*oldest);
        else if (same->second.waiting.size() < limits_.most_per_address)
            room = Room::later;
        else
            return Room::none;
    }
    if (counted_ >= limits_.most_connections) {
        Connection* const oldest = longest_waiting_of_all(now);
        if (!oldest)
            return Room::none;
        cut(*oldest);
    }
    return room;
}

// Its socket is left unread, its handshake not begun, until it is let in; meanwhile it is
// waited for as a silent client is.
void ConnectionLobby::wait_for_room(Connection& connection) {
    connection.waiting_for_room = true;
    addresses_[connection.address].waiting.push_back(&connection);
    crowded_.insert(connection.address);
    set_deadline(connection, connection.admitted + limits_.client_wait);
}

// Its time for the handshake begins now.
void ConnectionLobby::let_in(Connection& connection) {
    connection.waiting_for_room = false;
    connection.admitted = connection.waiting_since = Clock::now();
    addresses_[connection.address].counted.push_back(&connection);
    epoll_event event{};
    event.data.ptr = &connection;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, connection.socket, &event) != 0)
        return discard(connection);
    arm(connection, EPOLLIN,
        connection.admitted + std::min(limits_.client_wait, limits_.handshake_limit));
}

void ConnectionLobby::let_waiting_in() {
    for (auto address = crowded_.begin(); address != crowded_.end();) {
        while (let_first_in(*address))
            ;
        const auto found = addresses_.find(*address);
        address = found == addresses_.end() || found->second.waiting.empty()
                      ? crowded_.erase(address)
                      : std::next(address);
    }
}

// Whether the first newcomer waiting at address was let in.
bool ConnectionLobby::let_first_in(const std::string& address) {
    const auto found = addresses_.find(address);
    if (found == addresses_.end() || found->second.waiting.empty())
        return false;
    Address& same = found->second;
    if (same.counted.size() >= limits_.most_per_address) {
        Connection* const oldest = longest_waiting(same.counted, Clock::now());
        if (!oldest)
            return false;
        cut(*oldest);
    }
    Connection& first = *same.waiting.front();
    same.waiting.pop_front();
    leave_lobby(first);
    let_in(first);
    return true;
}

// When a connection of address may first be cut to let a newcomer in; now when there is room.
ConnectionLobby::Clock::time_point ConnectionLobby::room_time(const Address& address,
                                                              Clock::time_point now) const {
    if (address.counted.size() < limits_.most_per_address)
        return now;
    Clock::time_point soonest = Clock::time_point::max();
    for (const Connection* const connection : address.counted)
        if (connection->in_lobby || connection->reading_head)
            soonest = std::min(
                soonest, connection->lingering ? now : connection->waiting_since + fair_chance);
    return std::max(soonest, now);
}

bool ConnectionLobby::crowded(const std::string& address) const {
    return crowded_.contains(address);
}

bool ConnectionLobby::may_make_room(const Connection& connection, Clock::time_point now) const {
    if (connection.cut || connection.waiting_for_room ||
        !(connection.in_lobby || connection.reading_head))
        return false;
    return connection.lingering || now - connection.waiting_since >= fair_chance;
}

ConnectionLobby::Connection*
ConnectionLobby::longest_waiting(const std::vector<Connection*>& candidates,
                                 Clock::time_point now) const {
    Connection* oldest = nullptr;
    for (Connection* const connection : candidates)
        if (may_make_room(*connection, now) &&
            (!oldest || connection->waiting_since < oldest->waiting_since))
            oldest = connection;
    return oldest;
}

ConnectionLobby::Connection* ConnectionLobby::longest_waiting_of_all(Clock::time_point now) const {
    Connection* oldest = nullptr;
    for (const auto& [key, connection] : connections_)
        if (may_make_room(*connection, now) &&
            (!oldest || connection->waiting_since < oldest->waiting_since))
            oldest = connection.get();
    return oldest;
}

// The socket stays open until the connection is freed, so that its number cannot be reused
// meanwhile; whoever waits on it wakes up at once.
void ConnectionLobby::cut(Connection& connection) {
    if (connection.cut)
        return;
    connection.cut = true;
    uncount(connection);
    ::shutdown(connection.socket, SHUT_RDWR);
}

// Room made at an address where newcomers wait lets the first one in.
void ConnectionLobby::uncount(Connection& connection) {
    const auto same = addresses_.find(connection.address);
    if (same == addresses_.end())
        return;
    Address& address = same->second;
    const std::size_t removed = connection.waiting_for_room
                                    ? std::erase(address.waiting, &connection)
                                    : std::erase(address.counted, &connection);
    if (removed == 0)
        return;
    --counted_;
    if (address.counted.empty() && address.waiting.empty())
        addresses_.erase(same);
    else if (!address.waiting.empty())
        wake();
}

void ConnectionLobby::discard(Connection& connection) {
    leave_lobby(connection);
    uncount(connection);
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, connection.socket, nullptr);
    SSL_free(connection.session);
    ::close(connection.socket);
    connections_.erase(&connection);
}

void ConnectionLobby::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof(one));
}
