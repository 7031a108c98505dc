/*
 * Bounds request bytes with a shared total under the mutex and a per-thread tally. A trimmer
 * thread runs from construction to destruction, and give_back wakes it once nothing is held.
 */
#include "RequestBytes.h"

#include <malloc.h>

namespace {

thread_local std::size_t held_by_this_thread = 0;

} // namespace

RequestBytes::RequestBytes(std::size_t most_bytes)
    : most_bytes_(most_bytes)
    , trimmer_([this] { trim_when_quiet(); }) {}

RequestBytes::~RequestBytes() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    trimmer_.join();
}

bool RequestBytes::take(std::size_t bytes) {
    const std::lock_guard lock(mutex_);
    // Comparing against most_bytes_ - held_ cannot overflow, and held_ never passes most_bytes_.
    if (bytes > most_bytes_ - held_)
        return false;
    held_ += bytes;
    held_by_this_thread += bytes;
    last_change_ = std::chrono::steady_clock::now();
    return true;
}

void RequestBytes::give_back() {
    if (held_by_this_thread == 0)
        return;
    bool trim_due = false;
    {
        const std::lock_guard lock(mutex_);
        // The thread's whole tally goes back at once, and its thread-local count is zeroed after
        // the lock is released.
        held_ -= held_by_this_thread;
        freed_since_trim_ += held_by_this_thread;
        last_change_ = std::chrono::steady_clock::now();
        trim_due = held_ == 0 && freed_since_trim_ >= least_trimmed;
    }
    held_by_this_thread = 0;
    if (trim_due)
        changed_.notify_all();
}

void RequestBytes::trim_when_quiet() {
    std::unique_lock lock(mutex_);
    while (!closing_) {
        if (held_ > 0 || freed_since_trim_ < least_trimmed) {
            changed_.wait(lock);
            continue;
        }
        const auto quiet_from = last_change_ + quiet_time;
        if (std::chrono::steady_clock::now() < quiet_from) {
            // Any earlier wake, or a later last_change_, is handled by checking again from the
            // top.
            changed_.wait_until(lock, quiet_from);
            continue;
        }
        // The counter is cleared before unlocking, so bytes freed during the trim count toward the
        // next one; malloc_trim runs unlocked so take and give_back do not wait on it.
        freed_since_trim_ = 0;
        lock.unlock();
        malloc_trim(0);
        lock.lock();
    }
}
