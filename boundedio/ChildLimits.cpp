/*
 * Bounds for a child process. hold sets resource limits, a kill-on-parent-death signal and an
 * abort handler on the process that calls it. That handler's exit status separates a failed
 * allocation from any other abort. end_on_growth polls the resident size, which resident_kb reads
 * from /proc, on a detached thread. write_all keeps writing after interrupted or partial writes.
 */
#include "ChildLimits.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// These are read by on_abort from inside a signal handler. hold stores them before it installs
// that handler, so the handler never sees them unset.
int out_of_memory_status_on_abort = 0;
int died_status_on_abort = 0;

// The handler reads errno as it stood when the abort was raised. It leaves through _exit, which
// may be called from a signal handler; exit may not.
extern "C" void on_abort(int) {
    _exit(errno == ENOMEM ? out_of_memory_status_on_abort : died_status_on_abort);
}

bool hold_to(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    return setrlimit(resource, &limit) == 0;
}

// In kilobytes, from /proc; -1 when it cannot be read. Allocates nothing, so that it works as
// well when memory has run out.
long long resident_kb() {
    // /proc/self/statm starts with the total size and then the resident size, both counted in
    // pages. The buffer lives on the stack and sscanf fills it.
    const FileDescriptor status(::open("/proc/self/statm", O_RDONLY | O_CLOEXEC));
    if (!status.valid())
        return -1;
    char text[128];
    const ssize_t size = ::read(status.get(), text, sizeof(text) - 1);
    if (size <= 0)
        return -1;
    text[size] = '\0';
    long long total = 0;
    long long resident = -1;
    if (std::sscanf(text, "%lld %lld", &total, &resident) != 2 || resident < 0)
        return -1;
    // Pages are turned into kilobytes. With 4096-byte pages, 1000 resident pages give 1000 × 4 =
    // 4000 KB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

QString ChildLimits::hold() const {
    // What could not be done, with the system's reason.
    const auto failure = [](const char* what) {
        return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(what), qt_error_string(errno));
    };
    // The child is sent SIGKILL when the thread that started it ends.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return failure("tie its end to the program's");
    if (!hold_to(RLIMIT_CORE, 0, 0))
        return failure("turn off its core dumps");
    // Past its processor time it is sent SIGXCPU, a second later SIGKILL.
    if (cpu_seconds > 0 && !hold_to(RLIMIT_CPU, cpu_seconds, cpu_seconds + 1))
        return failure("limit its processor time");
    // The soft and hard limits are the same, so a failed allocation gets an error instead of a
    // signal.
    if (address_space_bytes > 0 && !hold_to(RLIMIT_AS, address_space_bytes, address_space_bytes))
        return failure("limit its memory");
    out_of_memory_status_on_abort = out_of_memory_status;
    died_status_on_abort = died_status;
    // sa_mask and sa_flags are left at zero, so no signals are blocked while the handler runs.
    struct sigaction action{};
    action.sa_handler = &on_abort;
    if (sigaction(SIGABRT, &action, nullptr) != 0)
        return failure("catch its own abort");
    // Whatever the thread that started it blocked, the limits' signals reach it.
    sigset_t none;
    sigemptyset(&none);
    if (sigprocmask(SIG_SETMASK, &none, nullptr) != 0)
        return failure("receive the limits' signals");
    return QString();
}

bool ChildLimits::end_on_growth(qint64 bytes, int status) {
    const long long start_kb = resident_kb();
    if (start_kb < 0)
        return false;
    // The growth is measured from the size at this call. For example, a start of 50,000 KB plus 10
    // MiB (10,240 KB) gives a limit of 60,240 KB.
    const long long limit_kb = start_kb + bytes / 1024;
    // The thread is detached and never stops. It ends the whole process through _exit once
    // resident_kb passes the limit. A failed read returns -1, which never passes it.
    std::thread([limit_kb, status] {
        for (;;) {
            if (resident_kb() > limit_kb)
                _exit(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }).detach();
    return true;
}

bool ChildLimits::write_all(int descriptor, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size_t(size));
        // An interrupted write is tried again with the same bytes.
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a failure, which keeps the loop from spinning on it.
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}
