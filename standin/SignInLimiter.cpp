/*
 * Limits sign-in attempts per account and per client address, over a sliding window. `start`
 * counts each attempt as a failure before its outcome is known, and refuses it with a wait once
 * either key holds `most_failures` recent ones. `succeeded` takes that count back using the
 * `Attempt`'s start time, so it must be given the `Attempt` that `start` returned. Both keys share
 * one map of time-ordered failure lists, guarded by `mutex_`.
 */
#include "SignInLimiter.h"

#include <algorithm>

namespace {

// Accounts and addresses share one map; the prefixes keep their keys apart.
std::string account_key(const std::string& account) {
    return "account " + account;
}

std::string client_key(const std::string& client) {
    return "client " + client;
}

// Above this many keys, those without a recent failure are dropped.
constexpr std::size_t keys_kept = 4096;

} // namespace

SignInLimiter::SignInLimiter(std::size_t most_failures, Clock::duration window)
    : most_failures_(most_failures)
    , window_(window) {}

std::optional<SignInLimiter::Attempt> SignInLimiter::start(const std::string& account,
                                                           const std::string& client,
                                                           std::chrono::seconds& wait) {
    const Clock::time_point now = Clock::now();
    const std::lock_guard lock(mutex_);
    // The full sweep runs only when the map outgrows `keys_kept`; otherwise expired failures are
    // dropped per key as `wait_for` reads them.
    if (failures_.size() > keys_kept)
        forget_old(now);
    const Clock::duration longest =
        std::max(wait_for(account_key(account), now), wait_for(client_key(client), now));
    if (longest > Clock::duration::zero()) {
        // Rounds up to whole seconds, at least one, so a wait of 300 ms is reported as 1 s, never
        // 0.
        wait = std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(longest));
        return std::nullopt;
    }
    // Counted at once, so attempts still in progress count against later ones.
    failures_[account_key(account)].push_back(now);
    failures_[client_key(client)].push_back(now);
    return Attempt{account, client, now};
}

void SignInLimiter::succeeded(const Attempt& attempt) {
    const std::lock_guard lock(mutex_);
    take_back(account_key(attempt.account), attempt.started);
    take_back(client_key(attempt.client), attempt.started);
}

SignInLimiter::Clock::duration SignInLimiter::wait_for(const std::string& key,
                                                       Clock::time_point now) {
    const auto found = failures_.find(key);
    if (found == failures_.end())
        return Clock::duration::zero();
    Failures& failures = found->second;
    while (!failures.empty() && failures.front() + window_ <= now)
        failures.pop_front();
    if (failures.empty()) {
        failures_.erase(found);
        return Clock::duration::zero();
    }
    if (failures.size() < most_failures_)
        return Clock::duration::zero();
    // The wait ends when enough failures expire to leave one fewer than the bound. With a bound of
    // 5 and six failures, index 1 is used: when `failures[1]` leaves the window, four remain.
    return failures[failures.size() - most_failures_] + window_ - now;
}

void SignInLimiter::take_back(const std::string& key, Clock::time_point started) {
    const auto found = failures_.find(key);
    if (found == failures_.end())
        return;
    Failures& failures = found->second;
    // The start time identifies the attempt's own entry.
    const auto attempt = std::find(failures.begin(), failures.end(), started);
    if (attempt != failures.end())
        failures.erase(attempt);
    if (failures.empty())
        failures_.erase(found);
}

void SignInLimiter::forget_old(Clock::time_point now) {
    std::erase_if(failures_, [&](const auto& entry) {
        return entry.second.empty() || entry.second.back() + window_ <= now;
    });
}
