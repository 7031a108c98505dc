#pragma once

#include "LessonReaderChild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <unistd.h>

// The processes that this process started and that are not yet reaped, by process number.
inline QList<pid_t> child_processes() {
    QList<pid_t> children;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        QFile stat("/proc/" + entry + "/stat");
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...", the name possibly holding spaces and brackets.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.value(1).toInt() == getpid())
            children.append(pid);
    }
    return children;
}

// Those of them that run the lesson reader program.
inline QList<pid_t> lesson_reader_children() {
    QList<pid_t> readers;
    for (const pid_t pid : child_processes())
        if (QFileInfo(QFile::symLinkTarget("/proc/" + QString::number(pid) + "/exe")).fileName() ==
            lesson_reader_program_file_name)
            readers.append(pid);
    return readers;
}

// Holds the lesson reader program to other limits while it lives.
class ReaderLimits {
public:
    explicit ReaderLimits(LessonReaderChild::Limits limits) {
        LessonReaderChild::use_limits_for_tests(limits);
    }
    ~ReaderLimits() { LessonReaderChild::use_limits_for_tests(LessonReaderChild::default_limits); }
    ReaderLimits(const ReaderLimits&) = delete;
    ReaderLimits& operator=(const ReaderLimits&) = delete;
};
