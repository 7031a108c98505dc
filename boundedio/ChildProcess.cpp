/*
 * Starts a program through posix_spawn with the given input and output descriptors as its standard
 * input and output. The pid is stored in an atomic, so kill can read it from another thread. reap
 * waits for the child, records the processor time it used and clears the pid. From then on, kill
 * and the destructor do nothing.
 */
#include "ChildProcess.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ChildProcess::ChildProcess(const QString& name, const QString& program,
                           const QStringList& arguments, int input, int output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 actions run in the child. The new descriptors 0 and 1 do not carry close-on-exec,
    // even when input and output do.
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    // Every descriptor above standard error is closed in the child. Only 0, 1 and 2 are passed on.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    const QByteArray path = QFile::encodeName(program);
    // The byte arrays hold the argument texts alive until the spawn, since argv points into them.
    // The path is also argv[0].
    std::vector<QByteArray> kept{path};
    for (const QString& argument : arguments)
        kept.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : kept)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns an error number rather than setting errno, so that number gives the
    // reason.
    const int failure =
        posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0)
        throw std::runtime_error(QStringLiteral("Cannot start %1 %2: %3")
                                     .arg(name, program, qt_error_string(failure))
                                     .toStdString());
    // pid_ is set only after a successful start. A throwing constructor runs no destructor.
    pid_ = pid;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill();
        reap();
    }
}

void ChildProcess::kill() const {
    if (const pid_t pid = pid_; pid > 0)
        ::kill(pid, SIGKILL);
}

ChildProcess::End ChildProcess::reap() {
    int status = 0;
    rusage usage{};
    // The wait is retried when a signal interrupts it. wait4 also fills usage with the child's
    // processor time.
    while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // Clearing the pid turns later kill calls and the destructor into no-ops.
    pid_ = -1;
    const auto seconds = [](const timeval& time) {
        return double(time.tv_sec) + double(time.tv_usec) / 1e6;
    };
    // For example, 1.5 s of user time and 0.25 s of system time give 1.75 processor seconds.
    return {status, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}
