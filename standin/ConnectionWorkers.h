#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The server's task queue: one job per connection, a thread for each job being served, up to a
// cap. A slow or idle client holds its thread until its time-out, so a small fixed pool would let
// a handful of them keep every other client waiting. Threads stay for later jobs once started.
class ConnectionWorkers : public httplib::TaskQueue {
public:
    struct Reports {
        // The jobs waiting for a thread now that every thread is taken; 0 once none waits.
        // Called with the queue locked: it must not call back into the queue.
        std::function<void(std::size_t)> threads_wanted;
        // A job has ended, on the thread that ran it.
        std::function<void()> job_ended;
    };

    ConnectionWorkers(std::size_t most_threads, Reports reports);
    ~ConnectionWorkers() override;
    ConnectionWorkers(const ConnectionWorkers&) = delete;
    ConnectionWorkers& operator=(const ConnectionWorkers&) = delete;

    void enqueue(std::function<void()> job) override;
    // Serves the jobs already queued, then joins every thread.
    void shutdown() override;

private:
    void work();
    void report_wanted_threads();

    const std::size_t most_threads_;
    const Reports reports_;
    std::mutex mutex_;
    std::condition_variable job_queued_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_threads_ = 0;
    std::size_t wanted_threads_ = 0;
    bool stopping_ = false;
};
