#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

#include <sys/types.h>

// A child program started with the given descriptors as its standard input and output, and no
// other descriptor of this process. Killed and reaped when it is let go before it was reaped:
// a child never outlives its owner.
class ChildProcess {
public:
    // Starts program with arguments. Throws std::runtime_error "Cannot start NAME PROGRAM: REASON"
    // when it cannot be started, name saying what it is ("the lesson reader program").
    ChildProcess(const QString& name, const QString& program, const QStringList& arguments,
                 int input, int output);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Ends the child at once. From any thread, but never while reap runs or after: the caller
    // keeps the two apart, as a reaped child's number may belong to another process.
    void kill() const;

    // How the child ended.
    struct End {
        int status;         // as wait gives it
        double cpu_seconds; // processor time it used
    };
    // Waits for its end; once.
    End reap();

private:
    std::atomic<pid_t> pid_ = -1;
};
