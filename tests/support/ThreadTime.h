#pragma once

#include "OptimisedBuild.h"

#include <QCoreApplication>

#include <time.h>

#include <algorithm>
#include <limits>

// The processor time the calling thread spends on work, which what other processes take does not
// stretch: a busy machine slows a run far less than the clock says.
namespace thread_time {

inline double now_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

template <class Work> double ms_of(Work&& work) {
    const double start = now_ms();
    work();
    return now_ms() - start;
}

// The least of runs runs of work, each timed alone.
template <class Work> double least_ms_of(int runs, Work&& work) {
    double least = std::numeric_limits<double>::infinity();
    for (int run = 0; run < runs; ++run)
        least = std::min(least, ms_of(work));
    return least;
}

// The longest single turn of this thread's event loop, waiting for events, while busy() holds.
template <class Busy> double longest_turn_ms(Busy&& busy) {
    double longest = 0;
    while (busy())
        longest = std::max(
            longest, ms_of([] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }));
    return longest;
}

// A turn's bound: the program's promise for its optimised build, and a multiple of it for an
// unoptimised one.
inline double turn_bound_ms(double promised_ms) {
    return optimised_build ? promised_ms : promised_ms * 3;
}

} // namespace thread_time
