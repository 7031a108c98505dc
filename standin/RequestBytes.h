#pragma once

#include <cstddef>
#include <mutex>

// The request bytes the server holds at once, across every connection, kept under a bound: a
// request takes its share before its body is read and gives it back once answered. Each
// connection's thread holds for one request at a time; one object per process.
class RequestBytes {
public:
    explicit RequestBytes(std::size_t most_bytes);

    // Adds bytes to what this thread holds; false, holding nothing more, when that would pass
    // the bound.
    bool take(std::size_t bytes);
    // Gives back everything this thread holds. Once nothing is held, the memory freed since is
    // returned to the system.
    void give_back();

private:
    const std::size_t most_bytes_;
    std::mutex mutex_;
    std::size_t held_ = 0;
    std::size_t freed_since_trim_ = 0;
};
