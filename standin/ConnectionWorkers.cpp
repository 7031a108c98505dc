#include "ConnectionWorkers.h"

ConnectionWorkers::ConnectionWorkers(std::size_t most_threads, Reports reports)
    : most_threads_(most_threads)
    , reports_(std::move(reports)) {}

ConnectionWorkers::~ConnectionWorkers() {
    shutdown();
}

void ConnectionWorkers::enqueue(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (jobs_.size() > idle_threads_ && threads_.size() < most_threads_)
        threads_.emplace_back([this] { work(); });
    job_queued_.notify_one();
    report_wanted_threads();
}

void ConnectionWorkers::shutdown() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    job_queued_.notify_all();
    for (std::thread& thread : threads_)
        if (thread.joinable())
            thread.join();
}

void ConnectionWorkers::work() {
    for (;;) {
        std::unique_lock lock(mutex_);
        ++idle_threads_;
        job_queued_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --idle_threads_;
        if (jobs_.empty())
            return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        report_wanted_threads();
        lock.unlock();
        job();
        reports_.job_ended();
    }
}

// Idle threads take the queued jobs, also those just woken for one; only the jobs beyond them
// want a thread, and only once no thread can be added.
void ConnectionWorkers::report_wanted_threads() {
    const std::size_t wanted = threads_.size() < most_threads_ || jobs_.size() <= idle_threads_
                                   ? 0
                                   : jobs_.size() - idle_threads_;
    if (wanted != wanted_threads_) {
        wanted_threads_ = wanted;
        reports_.threads_wanted(wanted);
    }
}
