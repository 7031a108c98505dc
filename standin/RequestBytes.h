#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

// The request bytes the server holds at once, across every connection, kept under a bound: a
// request takes its share before its body is read and gives it back once answered. Each
// connection's thread holds for one request at a time; one object per process.
//
// The allocator keeps a request's memory for the next one (see main), since faulting in fresh
// pages costs more than the work on them. Once the server has held nothing for quiet_time after
// requests of at least least_trimmed bytes, the free memory it keeps is returned to the system,
// but for the top of each arena, which stays within the allocator's trim threshold.
class RequestBytes {
public:
    static constexpr std::chrono::milliseconds quiet_time{200};
    static constexpr std::size_t least_trimmed = 8 * 1024 * 1024;

    explicit RequestBytes(std::size_t most_bytes);
    ~RequestBytes();
    RequestBytes(const RequestBytes&) = delete;
    RequestBytes& operator=(const RequestBytes&) = delete;

    // Adds bytes to what this thread holds; false, holding nothing more, when that would pass
    // the bound.
    bool take(std::size_t bytes);
    // Gives back everything this thread holds.
    void give_back();

private:
    void trim_when_quiet();

    const std::size_t most_bytes_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t held_ = 0;
    std::size_t freed_since_trim_ = 0;
    std::chrono::steady_clock::time_point last_change_;
    bool closing_ = false;
    std::thread trimmer_;
};
