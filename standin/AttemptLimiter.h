#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// Limits attempts per account and per client address: after most_attempts within the window,
// further attempts for that account, or from that address, are refused until the oldest of them
// leaves the window. An attempt counts from its start, so that parallel attempts cannot pass the
// limit together; one that should not count (a successful sign-in) is taken back.
class AttemptLimiter {
public:
    using Clock = std::chrono::steady_clock;

    AttemptLimiter(std::size_t most_attempts, Clock::duration window);

    struct Attempt {
        std::string account;
        std::string client;
        Clock::time_point started;
    };

    // The attempt, counted; none when it is refused, with the whole seconds to wait (at least 1)
    // in wait.
    std::optional<Attempt> start(const std::string& account, const std::string& client,
                                 std::chrono::seconds& wait);
    void take_back(const Attempt& attempt);

private:
    using Attempts = std::deque<Clock::time_point>;

    // The time until the key takes another attempt; zero when it does now.
    Clock::duration wait_for(const std::string& key, Clock::time_point now);
    void take_back(const std::string& key, Clock::time_point started);
    void forget_old(Clock::time_point now);

    const std::size_t most_attempts_;
    const Clock::duration window_;
    std::mutex mutex_;
    std::map<std::string, Attempts> attempts_;
};
