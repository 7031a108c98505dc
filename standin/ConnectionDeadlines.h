#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

// The request limit of the server's connections, which the server library does not keep: its
// time-out counts from a connection's last bytes, so that a client sending a byte now and then
// would hold its connection for ever. A connection whose request, TLS handshake included, has not
// arrived whole within the limit has its socket shut down; the library then closes it.
// Connections are told apart by their library handle; safe from any thread.
class ConnectionDeadlines {
public:
    using Clock = std::chrono::steady_clock;

    explicit ConnectionDeadlines(Clock::duration request_limit);
    ~ConnectionDeadlines();
    ConnectionDeadlines(const ConnectionDeadlines&) = delete;
    ConnectionDeadlines& operator=(const ConnectionDeadlines&) = delete;

    // A new connection, or one whose last answer went out: its next request has the limit.
    void request_awaited(const void* connection, int socket);
    // Its request is read whole: no limit while it is answered.
    void request_read(const void* connection);
    // Called before its socket is closed.
    void closed(const void* connection);

private:
    using Deadline = std::pair<Clock::time_point, const void*>;
    struct Watched {
        int socket;
        Clock::time_point deadline;
    };

    void run();
    void forget_deadline(const void* connection);

    const Clock::duration request_limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<const void*, Watched> watched_;
    std::set<Deadline> deadlines_;
    bool closing_ = false;
    std::thread waiter_;
};
