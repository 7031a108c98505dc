#pragma once

#include <chrono>
#include <span>

#include <poll.h>

// Waits on descriptors until one is ready or a deadline has come. The deadline is a point in
// time, not a span: a wait that a signal interrupts goes on towards the same end, so signals
// that keep coming can neither end it early nor put its end off.
class DescriptorWait {
public:
    using Clock = std::chrono::steady_clock;

    enum class Outcome {
        ready,     // one of the watched descriptors has one of its events (see their revents)
        timed_out, // the deadline came first
        failed     // poll failed; errno says why
    };

    static Outcome until(std::span<pollfd> watched, Clock::time_point deadline);
    static Outcome until(int descriptor, short events, Clock::time_point deadline);
};
