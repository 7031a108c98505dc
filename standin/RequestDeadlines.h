#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Keeps the server's connections to their bounds. Each request a client sends has a total
// deadline: its TLS handshake (for the first request), headers and body must arrive within
// request_limit, or the connection is cut. The library's time-outs count per read, so a client
// sending a byte now and then would hold its thread for ever. Between requests a kept-alive
// connection gets idle_limit more. A client address holds at most most_per_address connections at
// once: beyond them a connection is cut at its handshake. While connections wait for a thread,
// kept-alive connections between requests are closed, so that they give their threads back.
//
// Connections are followed through the TLS context's callbacks: a connection is known from its
// handshake until its TLS session is freed. The marks below are called on the connection's own
// thread, from the server's handlers. Safe from any thread otherwise.
class RequestDeadlines {
public:
    using Clock = std::chrono::steady_clock;

    RequestDeadlines(SSL_CTX* context, Clock::duration request_limit, Clock::duration idle_limit,
                     std::size_t most_per_address);
    // Only after every connection of the context has ended.
    ~RequestDeadlines();
    RequestDeadlines(const RequestDeadlines&) = delete;
    RequestDeadlines& operator=(const RequestDeadlines&) = delete;

    // The request's headers are read; its body may follow.
    void headers_read();
    // The whole request is read: no deadline while it is answered.
    void request_read();
    // The answer is sent; the connection waits for its next request. An answer that ends the
    // connection leaves nothing the client sends after it to be read: the connection is closed
    // for writing at once, and whatever comes in is dropped until the server closes it.
    void answer_sent(bool ends_connection);

    // Connections are waiting for a thread (count) or no longer (0).
    void threads_wanted(std::size_t count);
    // Cuts every connection that waits for a request, now and from now on; requests being read
    // or answered go on.
    void cut_waiting_connections();

    struct Connection;

private:
    static void on_session_event(const SSL* session, int where, int);
    static void on_session_freed(void* session, void* connection, CRYPTO_EX_DATA*, int, long,
                                 void*);
    static int context_index();
    static int session_index();

    void follow(SSL* session);
    void forget(const Connection* connection);
    bool address_full(const std::string& address) const;
    void cut_kept_alive();
    template <typename Change> void update_current(Change change);
    void watch();

    SSL_CTX* const context_;
    const Clock::duration request_limit_;
    const Clock::duration idle_limit_;
    const std::size_t most_per_address_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::list<std::unique_ptr<Connection>> connections_;
    bool cutting_waiting_ = false;
    bool threads_wanted_ = false;
    bool closing_ = false;
    std::thread watcher_;
};
