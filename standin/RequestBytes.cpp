#include "RequestBytes.h"

#include <malloc.h>

namespace {

thread_local std::size_t held_by_this_thread = 0;

// Below this, what the allocator keeps is too little to be worth a trim.
constexpr std::size_t least_trimmed = 8 * 1024 * 1024;

} // namespace

RequestBytes::RequestBytes(std::size_t most_bytes)
    : most_bytes_(most_bytes) {}

bool RequestBytes::take(std::size_t bytes) {
    const std::lock_guard lock(mutex_);
    if (bytes > most_bytes_ - held_)
        return false;
    held_ += bytes;
    held_by_this_thread += bytes;
    return true;
}

void RequestBytes::give_back() {
    if (held_by_this_thread == 0)
        return;
    bool trim = false;
    {
        const std::lock_guard lock(mutex_);
        held_ -= held_by_this_thread;
        freed_since_trim_ += held_by_this_thread;
        trim = held_ == 0 && freed_since_trim_ >= least_trimmed;
        if (trim)
            freed_since_trim_ = 0;
    }
    held_by_this_thread = 0;
    // Large request buffers are freed on many threads, into arenas the allocator keeps.
    if (trim)
        malloc_trim(0);
}
