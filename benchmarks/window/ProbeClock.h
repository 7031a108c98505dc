#pragma once

#include "ProcessMemory.h"

#include <QEvent>
#include <QFile>
#include <QObject>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// What the window probes print for scripts/benchmark-window.sh to read.
namespace probe_clock {

// Wall-clock nanoseconds, comparable with `date +%s%N` of the shell that started the probe.
inline long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Processor time of the calling thread so far, in nanoseconds: less swayed than the wall clock
// by other work on the machine. On the window's thread, which started the process, it counts the
// loading of the libraries too, and nothing done by other threads.
inline long long processor_ns() {
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return spent.tv_sec * 1000000000LL + spent.tv_nsec;
}

using process_memory::status_kb;

// Resident memory of this process in kilobytes.
inline long long resident_kb() {
    return status_kb("VmRSS");
}

// Prints the moment the first widget of the given class gets its first paint and the processor
// time the window's thread spent until then, and ends the process.
class PaintedClock : public QObject {
public:
    explicit PaintedClock(const char* class_name)
        : class_name_(class_name) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->inherits(class_name_)) {
            std::printf("painted_ns %lld\nprocessor_ns %lld\n", now_ns(), processor_ns());
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }

private:
    const char* class_name_;
};

} // namespace probe_clock
