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
    explicit ConnectionWorkers(std::size_t most_threads);
    ~ConnectionWorkers() override;
    ConnectionWorkers(const ConnectionWorkers&) = delete;
    ConnectionWorkers& operator=(const ConnectionWorkers&) = delete;

    void enqueue(std::function<void()> job) override;
    // Serves the jobs already queued, then joins every thread.
    void shutdown() override;

private:
    void work();

    const std::size_t most_threads_;
    std::mutex mutex_;
    std::condition_variable job_queued_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_threads_ = 0;
    bool stopping_ = false;
};
