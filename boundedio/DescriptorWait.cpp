/*
 * Loops on poll, working out the time left from a fixed deadline on each pass. An interrupted or
 * empty poll goes round again until the deadline.
 */
#include "DescriptorWait.h"

#include <algorithm>
#include <cerrno>
#include <climits>

DescriptorWait::Outcome DescriptorWait::until(std::span<pollfd> watched,
                                              Clock::time_point deadline) {
    for (;;) {
        // Rounded up, so that a wait never ends before its deadline.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Outcome::timed_out;
        // The wait is clamped to INT_MAX, the most poll can take, and the loop covers whatever is
        // left.
        const int ready =
            ::poll(watched.data(), nfds_t(watched.size()), int(std::min<long long>(left, INT_MAX)));
        if (ready > 0)
            return Outcome::ready;
        // Zero ready and EINTR go round again. The next pass returns timed_out once the deadline
        // has passed.
        if (ready < 0 && errno != EINTR)
            return Outcome::failed;
    }
}

DescriptorWait::Outcome DescriptorWait::until(int descriptor, short events,
                                              Clock::time_point deadline) {
    pollfd watched{descriptor, events, 0};
    return until(std::span<pollfd>(&watched, 1), deadline);
}
