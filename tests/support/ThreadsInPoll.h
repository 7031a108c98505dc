#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/syscall.h>

namespace threads_in_poll {

// Whether the thread whose syscall file (/proc/<pid>/task/<tid>/syscall) is given waits in
// poll: the system call a thread is blocked in is the first number of that file.
inline bool waits_in_poll(const QString& syscall_file) {
    QFile file(syscall_file);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool blocked = false;
    const long call = file.readAll().split(' ').front().toLong(&blocked);
#if defined(SYS_poll)
    if (blocked && call == SYS_poll)
        return true;
#endif
    return blocked && call == SYS_ppoll;
}

// How many threads of process wait in poll now.
inline int count(qint64 process) {
    const QString tasks = QStringLiteral("/proc/%1/task").arg(process);
    int waiting = 0;
    for (const QString& thread : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        waiting += waits_in_poll(tasks + '/' + thread + "/syscall") ? 1 : 0;
    return waiting;
}

} // namespace threads_in_poll
