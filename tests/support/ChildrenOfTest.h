#pragma once

#include <QProcess>

#include <functional>
#include <utility>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

// Every process a test starts ends with the test, whichever way the test ends: one that crashes
// or is killed leaves no child behind, running and holding ctest's output open. The kernel kills
// the child when the thread that started it ends, so a child is started on a thread that lives as
// long as the child is needed (the test's own).
namespace children_of_test {

// In the child, before its program runs: killed once parent is gone, also when it went before.
inline void tie_to(pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
}

// Ties process, when it starts, to the thread that starts it; and_then runs in the child after.
inline void tie(QProcess& process, std::function<void()> and_then = {}) {
    process.setChildProcessModifier([parent = ::getpid(), and_then = std::move(and_then)] {
        tie_to(parent);
        if (and_then)
            and_then();
    });
}

} // namespace children_of_test
