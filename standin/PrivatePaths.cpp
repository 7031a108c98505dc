#include "PrivatePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t owner_only_folder = 0700;
constexpr mode_t owner_only_file = 0600;

std::string link_refusal(const QString& path) {
    return path.toStdString() +
           " is a symbolic link; the stand-in follows no link in its data folder";
}

// The descriptor, opened without following a link and given mode; throws for a link or a failure.
FileDescriptor opened_private(const QString& path, int flags, mode_t mode, const char* what) {
    FileDescriptor opened(::open(QFile::encodeName(path).constData(),
                                 flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
    // fchmod acts on what was opened, not on the path, so a name replaced after the open is not
    // touched.
    if (opened.valid() && ::fchmod(opened.get(), mode) == 0)
        return opened;
    // A link fails the open, with ELOOP or (for a folder) ENOTDIR.
    PrivatePaths::refuse_link(path);
    throw std::runtime_error(std::string("Cannot make the ") + what + " " + path.toStdString() +
                             " private");
}

} // namespace

void PrivatePaths::make_folder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status{};
    if (::stat(name.constData(), &status) != 0) {
        // Missing parents are made by QDir with its default modes; only the last folder is created
        // with 0700.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) ||
            ::mkdir(name.constData(), owner_only_folder) != 0)
            throw std::runtime_error("Cannot create the data folder " + path.toStdString());
        return;
    }
    if (!S_ISDIR(status.st_mode))
        throw std::runtime_error("The data folder " + path.toStdString() + " is not a folder");
    // Another owner, or a group or other write bit, is refused; read bits for others are allowed
    // here.
    if (status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw std::runtime_error("The data folder " + path.toStdString() +
                                 " can be changed by other users; make it writable by its owner "
                                 "only");
}

FileDescriptor PrivatePaths::open_folder(const QString& path) {
    // EEXIST is accepted, so an existing folder is reused and then narrowed to 0700 by
    // opened_private.
    if (::mkdir(QFile::encodeName(path).constData(), owner_only_folder) != 0 && errno != EEXIST)
        throw std::runtime_error("Cannot create the folder " + path.toStdString());
    return opened_private(path, O_RDONLY | O_DIRECTORY, owner_only_folder, "folder");
}

void PrivatePaths::make_file(const QString& path) {
    // O_CREAT without O_TRUNC creates an empty file when missing and keeps the contents of an
    // existing one.
    const FileDescriptor file = opened_private(path, O_RDONLY | O_CREAT, owner_only_file, "file");
    struct stat status{};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw std::runtime_error(path.toStdString() + " is not a regular file");
}

void PrivatePaths::refuse_link(const QString& path) {
    struct stat status{};
    // When lstat fails, for instance for a missing path, nothing is thrown.
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode))
        throw std::runtime_error(link_refusal(path));
}
