/*
 * A waiter thread sleeps until the earliest deadline in an ordered set and shuts down that
 * connection's socket once it passes. request_awaited adds a deadline, while request_read and
 * closed remove it. watched_ maps each connection to its socket and current deadline, so a
 * deadline can be found and erased by connection. All state is shared under mutex_, and the
 * destructor sets closing_ and joins the thread.
 */
#include "ConnectionDeadlines.h"

#include <sys/socket.h>

ConnectionDeadlines::ConnectionDeadlines(Clock::duration request_limit)
    : request_limit_(request_limit)
    , waiter_([this] { run(); }) {}

ConnectionDeadlines::~ConnectionDeadlines() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    waiter_.join();
}

void ConnectionDeadlines::request_awaited(const void* connection, int socket) {
    const std::lock_guard lock(mutex_);
    forget_deadline(connection);
    const Clock::time_point deadline = Clock::now() + request_limit_;
    // The waiter is notified only when the new deadline comes first, since only then must it wait
    // for a shorter time.
    const bool earliest = deadlines_.empty() || deadline < deadlines_.begin()->first;
    watched_[connection] = {socket, deadline};
    deadlines_.emplace(deadline, connection);
    if (earliest)
        changed_.notify_all();
}

void ConnectionDeadlines::request_read(const void* connection) {
    const std::lock_guard lock(mutex_);
    forget_deadline(connection);
}

void ConnectionDeadlines::closed(const void* connection) {
    const std::lock_guard lock(mutex_);
    forget_deadline(connection);
    watched_.erase(connection);
}

void ConnectionDeadlines::forget_deadline(const void* connection) {
    const auto found = watched_.find(connection);
    if (found == watched_.end())
        return;
    deadlines_.erase({found->second.deadline, connection});
    // max marks the entry as having no pending deadline while its socket stays known.
    found->second.deadline = Clock::time_point::max();
}

void ConnectionDeadlines::run() {
    std::unique_lock lock(mutex_);
    while (!closing_) {
        if (deadlines_.empty()) {
            changed_.wait(lock);
            continue;
        }
        const auto [deadline, connection] = *deadlines_.begin();
        if (Clock::now() < deadline) {
            // The wait can also end on a notify or spuriously; the loop then reads the earliest
            // deadline again.
            changed_.wait_until(lock, deadline);
            continue;
        }
        deadlines_.erase(deadlines_.begin());
        // at() finds the entry, since closed() removes the deadline and the entry together under
        // the same lock.
        Watched& watched = watched_.at(connection);
        watched.deadline = Clock::time_point::max();
        // Under the lock: the library closes the socket only after closed() returned.
        ::shutdown(watched.socket, SHUT_RDWR);
    }
}
