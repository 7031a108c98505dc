#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The threads that serve connections: a job for each turn a connection takes, a thread for each
// job being run, up to a cap; more jobs wait their turn. A client sending a request slowly holds
// its thread until its deadline, so a small fixed pool would let a handful of them keep every
// other client waiting. Threads stay for later jobs once started.
class ConnectionWorkers {
public:
    explicit ConnectionWorkers(std::size_t most_threads);
    ~ConnectionWorkers();
    ConnectionWorkers(const ConnectionWorkers&) = delete;
    ConnectionWorkers& operator=(const ConnectionWorkers&) = delete;

    void enqueue(std::function<void()> job);
    // Runs the jobs already queued, and those they queue, and waits for every thread to end, until
    // the given time at the latest; false when a job still runs then. Jobs go on running either
    // way: only shutdown() or the destructor joins the threads.
    bool wind_down(std::chrono::steady_clock::time_point until);
    // Runs the jobs already queued, and those they queue, then joins every thread.
    void shutdown();

private:
    void work();
    void begin_shutdown();

    const std::size_t most_threads_;
    std::mutex mutex_;
    std::condition_variable job_queued_;
    std::condition_variable thread_ended_;
    std::deque<std::function<void()>> jobs_;
    // A deque: a thread joined while others start stays where it is.
    std::deque<std::thread> threads_;
    std::size_t idle_threads_ = 0;
    std::size_t ended_threads_ = 0;
    std::size_t running_jobs_ = 0;
    bool stopping_ = false;
};
