/*
 * Runs queued jobs on a set of threads that grows on demand, capped at most_threads_. enqueue
 * starts a thread only when queued jobs outnumber idle threads. Each thread loops in work(),
 * taking jobs under mutex_ and running them unlocked. Once stopping_ is set, a thread ends only
 * when the queue is empty and no job is running, since a running job may still queue more.
 */
#include "ConnectionWorkers.h"

ConnectionWorkers::ConnectionWorkers(std::size_t most_threads)
    : most_threads_(most_threads) {}

ConnectionWorkers::~ConnectionWorkers() {
    shutdown();
}

void ConnectionWorkers::enqueue(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // For example, with two idle threads, a third queued job makes jobs_.size() 3 > 2, so one more
    // thread starts if the cap allows.
    if (jobs_.size() > idle_threads_ && threads_.size() < most_threads_)
        threads_.emplace_back([this] { work(); });
    job_queued_.notify_one();
}

bool ConnectionWorkers::wind_down(std::chrono::steady_clock::time_point until) {
    begin_shutdown();
    std::unique_lock lock(mutex_);
    return thread_ended_.wait_until(lock, until,
                                    [this] { return ended_threads_ == threads_.size(); });
}

void ConnectionWorkers::shutdown() {
    begin_shutdown();
    // A running job may queue another; the threads end once none is queued or running.
    for (std::size_t joined = 0;; ++joined) {
        std::unique_lock lock(mutex_);
        // threads_.size() is re-read under the lock on every round, because a job still running
        // may start another thread while earlier ones are joined.
        if (joined == threads_.size())
            return;
        std::thread& thread = threads_[joined];
        lock.unlock();
        if (thread.joinable())
            thread.join();
    }
}

void ConnectionWorkers::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_threads_;
        job_queued_.wait(lock,
                         [this] { return !jobs_.empty() || (stopping_ && running_jobs_ == 0); });
        --idle_threads_;
        // Woken with nothing queued means stopping with no job running. notify_all passes the same
        // wake-up to the other idle threads.
        if (jobs_.empty()) {
            ++ended_threads_;
            job_queued_.notify_all();
            thread_ended_.notify_all();
            return;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        ++running_jobs_;
        lock.unlock();
        job();
        lock.lock();
        --running_jobs_;
        // Threads waiting to stop need running_jobs_ to reach zero, so each finished job must wake
        // them to check again.
        if (stopping_)
            job_queued_.notify_all();
    }
}

void ConnectionWorkers::begin_shutdown() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    job_queued_.notify_all();
}
