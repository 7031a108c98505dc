/*
 * Counts sign-in attempts per account and per client address in one map from prefixed key to a
 * deque of start times, oldest first. start prunes each key's expired times through wait_for,
 * refuses when either key is still full, and otherwise records the same start time under both
 * keys. take_back later removes that exact time from both. All three public paths hold mutex_ for
 * the whole step, so the check and the recording cannot interleave.
 */
#include "AttemptLimiter.h"

#include <algorithm>

namespace {

// Accounts and addresses share one map; the prefixes keep their keys apart.
std::string account_key(const std::string& account) {
    return "account " + account;
}

std::string client_key(const std::string& client) {
    return "client " + client;
}

// Above this many keys, those without a recent attempt are dropped.
constexpr std::size_t keys_kept = 4096;

} // namespace

AttemptLimiter::AttemptLimiter(std::size_t most_attempts, Clock::duration window)
    : most_attempts_(most_attempts)
    , window_(window) {}

std::optional<AttemptLimiter::Attempt> AttemptLimiter::start(const std::string& account,
                                                             const std::string& client,
                                                             std::chrono::seconds& wait) {
    const Clock::time_point now = Clock::now();
    const std::lock_guard lock(mutex_);
    // The sweep runs only once the map holds more than keys_kept entries, so an ordinary start
    // does not walk the whole map.
    if (attempts_.size() > keys_kept)
        forget_old(now);
    const Clock::duration longest =
        std::max(wait_for(account_key(account), now), wait_for(client_key(client), now));
    if (longest > Clock::duration::zero()) {
        // Rounded up to whole seconds and at least 1, so 200 ms left is reported as 1 second,
        // never 0.
        wait = std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(longest));
        return std::nullopt;
    }
    // Recorded under both keys with the same time point, which take_back later matches exactly.
    attempts_[account_key(account)].push_back(now);
    attempts_[client_key(client)].push_back(now);
    return Attempt{account, client, now};
}

void AttemptLimiter::take_back(const Attempt& attempt) {
    const std::lock_guard lock(mutex_);
    take_back(account_key(attempt.account), attempt.started);
    take_back(client_key(attempt.client), attempt.started);
}

AttemptLimiter::Clock::duration AttemptLimiter::wait_for(const std::string& key,
                                                         Clock::time_point now) {
    const auto found = attempts_.find(key);
    if (found == attempts_.end())
        return Clock::duration::zero();
    Attempts& attempts = found->second;
    // Times are pushed in order, so expired ones sit at the front; a key left empty is erased at
    // once.
    while (!attempts.empty() && attempts.front() + window_ <= now)
        attempts.pop_front();
    if (attempts.empty()) {
        attempts_.erase(found);
        return Clock::duration::zero();
    }
    if (attempts.size() < most_attempts_)
        return Clock::duration::zero();
    // The attempt most_attempts_ back from the newest must leave the window first; with most 3,
    // window 60 s and attempts at 0, 10 and 20 s, at 30 s it waits 0 + 60 - 30 = 30 s.
    return attempts[attempts.size() - most_attempts_] + window_ - now;
}

void AttemptLimiter::take_back(const std::string& key, Clock::time_point started) {
    const auto found = attempts_.find(key);
    if (found == attempts_.end())
        return;
    Attempts& attempts = found->second;
    // Only the first equal time is removed, so two attempts started at the same instant are taken
    // back one at a time.
    const auto attempt = std::find(attempts.begin(), attempts.end(), started);
    if (attempt != attempts.end())
        attempts.erase(attempt);
    if (attempts.empty())
        attempts_.erase(found);
}

void AttemptLimiter::forget_old(Clock::time_point now) {
    std::erase_if(attempts_, [&](const auto& entry) {
        // back() is the newest time, so a key is dropped only when all its attempts have left the
        // window.
        return entry.second.empty() || entry.second.back() + window_ <= now;
    });
}
