#include "ProtectedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <climits>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links as the kernel follows in one path.
constexpr int link_limit = 40;

QStringList parts_of(const QString& path) {
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Why others could change the entry at path, seen without following it; empty when they cannot.
QString why_entry_is_open(const QString& path, const struct stat& status, uid_t user) {
    if (status.st_uid != 0 && status.st_uid != user)
        return QStringLiteral("%1 belongs to another user").arg(path);
    // A link's own permissions mean nothing; its folder decides who may replace it.
    if (S_ISLNK(status.st_mode))
        return QString();
    const bool sticky_folder = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky_folder)
        return QStringLiteral("%1 can be written by other users").arg(path);
    return QString();
}

QString link_target(const QString& path) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return length > 0 ? QFile::decodeName(QByteArray(target, length)) : QString();
}

} // namespace

QString ProtectedPath::why_others_can_change(const QString& path, uid_t user) {
    // Walked as the kernel walks it, so that each link is seen before it is followed.
    // Not cleaned first: "link/.." is the folder above the link's target, not the link's folder.
    QStringList pending = parts_of(path);
    if (!QDir::isAbsolutePath(path))
        pending = parts_of(QDir::currentPath()) + pending;
    QString reached = QStringLiteral("/");
    struct stat status{};
    if (::lstat("/", &status) != 0)
        return QStringLiteral("/ cannot be examined");
    if (const QString why = why_entry_is_open(reached, status, user); !why.isEmpty())
        return why;
    int links = 0;
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        if (name == QLatin1String("."))
            continue;
        // The folders above the one reached have been examined already.
        if (name == QLatin1String("..")) {
            reached = QFileInfo(reached).path();
            continue;
        }
        const QString entry = joined(reached, name);
        if (::lstat(QFile::encodeName(entry).constData(), &status) != 0)
            return QStringLiteral("%1 does not exist").arg(entry);
        if (const QString why = why_entry_is_open(entry, status, user); !why.isEmpty())
            return why;
        if (!S_ISLNK(status.st_mode)) {
            reached = entry;
            continue;
        }
        const QString target = link_target(entry);
        if (++links > link_limit || target.isEmpty())
            return QStringLiteral("%1 leads nowhere").arg(path);
        if (QDir::isAbsolutePath(target))
            reached = QStringLiteral("/");
        pending = parts_of(target) + pending;
    }
    return QString();
}
