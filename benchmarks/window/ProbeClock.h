#pragma once

#include <QFile>

#include <chrono>
#include <cstdio>

// What the window probes print for scripts/benchmark-window.sh to read.
namespace probe_clock {

// Wall-clock nanoseconds, comparable with `date +%s%N` of the shell that started the probe.
inline long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Resident memory of this process in kilobytes.
inline long long resident_kb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace probe_clock
