#include "ChildLimits.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

int out_of_memory_status_on_abort = 0;
int died_status_on_abort = 0;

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
    const int status = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (status < 0)
        return -1;
    char text[128];
    const ssize_t size = ::read(status, text, sizeof(text) - 1);
    ::close(status);
    if (size <= 0)
        return -1;
    text[size] = '\0';
    long long total = 0;
    long long resident = -1;
    if (std::sscanf(text, "%lld %lld", &total, &resident) != 2 || resident < 0)
        return -1;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

bool ChildLimits::hold() const {
    bool held = prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && hold_to(RLIMIT_CORE, 0, 0);
    // Past its processor time it is sent SIGXCPU, a second later SIGKILL.
    if (cpu_seconds > 0)
        held = hold_to(RLIMIT_CPU, cpu_seconds, cpu_seconds + 1) && held;
    if (address_space_bytes > 0)
        held = hold_to(RLIMIT_AS, address_space_bytes, address_space_bytes) && held;
    out_of_memory_status_on_abort = out_of_memory_status;
    died_status_on_abort = died_status;
    struct sigaction action {};
    action.sa_handler = &on_abort;
    held = sigaction(SIGABRT, &action, nullptr) == 0 && held;
    // Whatever the thread that started it blocked, the limits' signals reach it.
    sigset_t none;
    sigemptyset(&none);
    return sigprocmask(SIG_SETMASK, &none, nullptr) == 0 && held;
}

bool ChildLimits::end_on_growth(qint64 bytes, int status) {
    const long long start_kb = resident_kb();
    if (start_kb < 0)
        return false;
    const long long limit_kb = start_kb + bytes / 1024;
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
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}
