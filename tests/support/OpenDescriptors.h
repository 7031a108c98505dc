#pragma once

#include <QDir>
#include <QStringList>

// The numbers of this process's open descriptors, as the kernel lists them.
inline QStringList open_descriptors() {
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System, QDir::Name);
}
