#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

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

// Runs function of this test program in a process of its own, tied to the test, with variable set
// to value in its environment and its output passed on; its exit status (the number of its
// failures), or -1 when it crashed.
inline int status_of_own_function(const char* function, const QString& variable,
                                  const QString& value) {
    QProcess test;
    tie(test);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(variable, value);
    test.setProcessEnvironment(environment);
    test.setProcessChannelMode(QProcess::ForwardedChannels);
    test.start(QCoreApplication::applicationFilePath(), {function});
    if (!test.waitForFinished(-1) || test.exitStatus() != QProcess::NormalExit)
        return -1;
    return test.exitCode();
}

} // namespace children_of_test
