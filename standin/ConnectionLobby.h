#pragma once

#include "SeededHash.h"

#include <openssl/ssl.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class ConnectionWorkers;

// Where the server's connections wait on their clients without holding a thread: from their
// acceptance through the TLS handshake, before their first request and between requests. A
// connection gets a worker thread for a turn only once its client has sent something, so silent
// clients and unfinished handshakes cost a socket each, never a thread.
//
// A client that stays silent for the client wait is cut off, and so is a handshake that has not
// ended within the handshake limit. One client address holds at most most_per_address connections,
// and all clients together most_connections: a connection beyond either bound makes room by
// cutting the connection of that address (or of all) that has waited on its client longest,
// silent, idle between requests, still sending a request's head or lingering. A connection is cut
// for room only once it has had a fair chance to send its request, having waited on its client
// for fair_chance, or when it lingers, with no request left to send: a fresh connection would
// otherwise be the oldest of an address within milliseconds while others keep reconnecting. A
// newcomer to an address where none may be cut yet waits for room unread, the first come let in
// first, up to most_per_address of them; a newcomer refused at once would connect again at once,
// and clients doing so would take every room the moment it is made. A newcomer beyond those, or
// beyond the bound of all where none may be cut, is refused. A connection whose answer ends it
// lingers, its client's further bytes dropped unread, until the client closes it or the client
// wait ends; it holds a socket, and counts, until then. Newcomers waiting for room hold a socket
// too, and count among all connections, for at most the client wait.
//
// One thread waits on every socket with epoll; the lobby owns the connections and frees them. A
// worker holding a connection hands it back through wait_for_client(), close() or
// close_after_answer(), and must not touch it afterwards. Safe from any thread otherwise.
class ConnectionLobby {
public:
    using Clock = std::chrono::steady_clock;

    // How long a connection waits on its client before it may be cut to make room.
    static constexpr std::chrono::seconds fair_chance{1};

    struct Connection {
        int socket = -1;
        SSL* session = nullptr;
        std::string address;
        // The fields below are the lobby's, changed under its lock.
        Clock::time_point admitted;
        // Since when the connection has been waiting on its client: silent in the lobby, or
        // sending the head of the request being read.
        Clock::time_point waiting_since;
        Clock::time_point deadline;
        bool in_lobby = true;
        bool reading_head = false;
        bool answering = false;
        bool lingering = false;
        bool cut = false;
        // Accepted, its socket unread until there is room for it.
        bool waiting_for_room = false;
        std::size_t bytes_drained = 0;
        // The worker's, while it holds the connection.
        bool handshaken = false;
        std::size_t requests = 0;
    };

    struct Limits {
        Clock::duration client_wait;
        Clock::duration handshake_limit;
        std::size_t most_per_address;
        std::size_t most_connections;
    };

    using Turn = std::function<void(Connection&)>;

    // take_turn runs on a worker with a connection whose client has sent something.
    ConnectionLobby(SSL_CTX* context, Limits limits, ConnectionWorkers& workers, Turn take_turn);
    // Only once no worker holds a connection: frees every connection left.
    ~ConnectionLobby();
    ConnectionLobby(const ConnectionLobby&) = delete;
    ConnectionLobby& operator=(const ConnectionLobby&) = delete;

    // A newly accepted socket, which the lobby owns from now on.
    void admit(int socket);

    // From the worker holding connection: it waits for its client's next bytes (for_writing: for
    // room to send), without a thread.
    void wait_for_client(Connection& connection, bool for_writing = false);
    // A request begins: the connection waits on its client for the request's head. False once
    // the lobby has stopped: the connection is to be closed.
    bool request_started(Connection& connection);
    // The head is read: the connection is busy with its request and is never cut to make room.
    void head_read(Connection& connection);
    // The request is read whole and being answered: a stop lets the answer go out.
    void request_read(Connection& connection);
    void close(Connection& connection);
    // Sends the end of the TLS session and of the stream, then lingers.
    void close_after_answer(Connection& connection);

    // Cuts every connection, now and from now on, but those being answered, which close once
    // answered; workers holding a cut one see their socket fail.
    void stop();

private:
    using Deadline = std::pair<Clock::time_point, Connection*>;
    enum class Room { made, later, none };
    // The connections of one client address that count, and its newcomers waiting for room.
    struct Address {
        std::vector<Connection*> counted;
        std::deque<Connection*> waiting;
    };

    void run();
    int milliseconds_to_next_deadline();
    void on_ready(Connection& connection);
    void drain(Connection& connection);
    void expire();
    void arm(Connection& connection, unsigned events, Clock::time_point deadline);
    void set_deadline(Connection& connection, Clock::time_point deadline);
    void leave_lobby(Connection& connection);
    Room make_room(const std::string& address);
    void wait_for_room(Connection& connection);
    void let_in(Connection& connection);
    void let_waiting_in();
    bool let_first_in(const std::string& address);
    Clock::time_point room_time(const Address& address, Clock::time_point now) const;
    bool crowded(const std::string& address) const;
    bool may_make_room(const Connection& connection, Clock::time_point now) const;
    Connection* longest_waiting(const std::vector<Connection*>& candidates,
                                Clock::time_point now) const;
    Connection* longest_waiting_of_all(Clock::time_point now) const;
    void cut(Connection& connection);
    void uncount(Connection& connection);
    void discard(Connection& connection);
    void wake();

    SSL_CTX* const context_;
    const Limits limits_;
    ConnectionWorkers& workers_;
    const Turn take_turn_;
    const int epoll_;
    const int wake_;
    std::mutex mutex_;
    std::unordered_map<Connection*, std::unique_ptr<Connection>> connections_;
    // The connections not yet cut, by address, and their number, newcomers waiting for room
    // included: those that count. Clients choose their addresses, among all of 127.0.0.0/8 on
    // loopback.
    std::unordered_map<std::string, Address, SeededHash> addresses_;
    std::size_t counted_ = 0;
    // The addresses whose newcomers wait for room.
    std::unordered_set<std::string, SeededHash> crowded_;
    std::set<Deadline> deadlines_;
    bool stopping_ = false;
    bool closing_ = false;
    std::thread waiter_;
};
