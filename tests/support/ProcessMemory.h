#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <algorithm>

// The sanitizer's allocator keeps freed memory in quarantine: what the system allocator gives
// back, it keeps.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_ALLOCATOR_KEEPS_MEMORY
#endif
#endif

// Memory figures of this process, read from /proc, for the tests and benchmarks that measure it.
namespace process_memory {

// A figure in kilobytes by its name in /proc/<process>/status ("VmRSS", "VmHWM"), or -1; of this
// process unless another's id is given.
inline long long status_kb(const QByteArray& field,
                           const QString& process = QStringLiteral("self")) {
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Lets the peak memory start again from the memory in use now; false when it cannot.
inline bool reset_peak_memory() {
    QFile clear_refs(QStringLiteral("/proc/self/clear_refs"));
    return clear_refs.open(QIODevice::WriteOnly) && clear_refs.write("5") == 1;
}

// How far the peak memory rose above the resident memory of the start while work ran, in
// kilobytes; -1 when it cannot be measured.
template <typename Work> long long peak_growth_kb(Work&& work) {
    if (!reset_peak_memory())
        return -1;
    // The peak starts again from the resident memory of that moment.
    const long long start_kb = status_kb("VmHWM");
    work();
    const long long peak_kb = status_kb("VmHWM");
    if (start_kb < 0 || peak_kb < 0)
        return -1;
    // The kernel counts each thread's pages in batches: a peak that never rose can read a
    // little below its start.
    return std::max(0LL, peak_kb - start_kb);
}

// While it lives, the children this process starts keep no freed memory aside under
// AddressSanitizer, so that their memory figures are their own and not the sanitizer's.
class ChildrenFreeAtOnce {
public:
    ChildrenFreeAtOnce()
        : options_(qgetenv("ASAN_OPTIONS")) {
        qputenv("ASAN_OPTIONS", options_ + ":quarantine_size_mb=0");
    }
    ~ChildrenFreeAtOnce() { qputenv("ASAN_OPTIONS", options_); }
    ChildrenFreeAtOnce(const ChildrenFreeAtOnce&) = delete;
    ChildrenFreeAtOnce& operator=(const ChildrenFreeAtOnce&) = delete;

private:
    const QByteArray options_;
};

} // namespace process_memory
