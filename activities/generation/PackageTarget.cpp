#include "PackageTarget.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::runtime_error refusal(const QString& path, const char* reason) {
    return std::runtime_error("Cannot replace " + path.toStdString() + ": " + reason);
}

std::runtime_error failure(const char* action, const QString& path, int error) {
    return std::runtime_error(std::string(action) + " " + path.toStdString() + ": " +
                              qt_error_string(error).toStdString());
}

const char* const not_regular = "it is not a regular file";
const char* const changed = "it changed while the package was written";

// A file system that cannot rename with a condition.
bool unconditional_only(int error) {
    return error == EINVAL || error == ENOSYS;
}

// The path whose entry is replaced: path itself, or, when it is a link, the file its links lead
// to, resolved this once. A path that cannot be looked at is left for its folder to report.
QString replaced_path(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(name.constData(), nullptr), &std::free);
    if (resolved)
        return QFile::decodeName(resolved.get());
    if (errno == ENOENT || errno == ELOOP)
        throw refusal(path, "it is a link that leads to no file");
    throw failure("Cannot create", path, errno);
}

bool same_file(const std::optional<struct stat>& one, const std::optional<struct stat>& other) {
    if (!one || !other)
        return !one && !other;
    return one->st_dev == other->st_dev && one->st_ino == other->st_ino;
}

} // namespace

PackageTarget::PackageTarget(const QString& path)
    : path_(path) {
    const QFileInfo entry(replaced_path(path));
    name_ = QFile::encodeName(entry.fileName());
    if (name_.isEmpty())
        throw failure("Cannot create", path, ENOENT);
    // Only looked up in: every later step names the entry relative to this folder.
    folder_ = ::open(QFile::encodeName(entry.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0)
        throw failure("Cannot create", path, errno);
    try {
        seen_ = entry_status();
        if (seen_ && !S_ISREG(seen_->st_mode))
            throw refusal(path, not_regular);
    } catch (...) {
        ::close(folder_);
        throw;
    }
}

PackageTarget::~PackageTarget() {
    replacement_.close();
    if (!replacement_name_.isEmpty())
        ::unlinkat(folder_, replacement_name_.constData(), 0);
    ::close(folder_);
}

QFile& PackageTarget::open_replacement() {
    // A name nobody can guess, so that nobody can put anything there first.
    const QByteArray name =
        ".quorvane-export-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    const int descriptor = ::openat(folder_, name.constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0)
        throw failure("Cannot create", path_, errno);
    replacement_name_ = name;
    // Unbuffered: through the buffer, a disk that fills up half-way gives a short write that
    // nothing notices, and a cut package would replace the previous one.
    if (!replacement_.open(descriptor, QIODevice::WriteOnly | QIODevice::Unbuffered,
                           QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw std::runtime_error("Cannot create " + path_.toStdString() + ": " +
                                 replacement_.errorString().toStdString());
    }
    return replacement_;
}

void PackageTarget::replace() {
    // After the write: for an unprivileged writer, writing takes the set-user bit away.
    if (seen_)
        keep_status(*seen_);
    struct stat own {};
    if (::fsync(replacement_.handle()) != 0 || ::fstat(replacement_.handle(), &own) != 0)
        throw failure("Cannot write", path_, errno);
    replacement_.close();
    if (!(seen_ ? exchange_with_seen(own) : take_empty_place())) {
        // As late as can be: between this check and the rename, the entry is not looked at again.
        check_unchanged();
        if (::renameat(folder_, replacement_name_.constData(), folder_, name_.constData()) != 0)
            throw failure("Cannot write", path_, errno);
    }
    replacement_name_.clear();
}

// Swaps the replacement and the entry in one step, then looks at what was displaced: the file seen
// at the start goes; anything else is put back. False when the file system cannot swap.
bool PackageTarget::exchange_with_seen(const struct stat& own) {
    if (::renameat2(folder_, replacement_name_.constData(), folder_, name_.constData(),
                    RENAME_EXCHANGE) != 0) {
        if (unconditional_only(errno))
            return false;
        if (errno == ENOENT)
            throw refusal(path_, changed);
        throw failure("Cannot write", path_, errno);
    }
    // The name now holds what was displaced, which only the file seen at the start may lose.
    const QByteArray swapped = std::exchange(replacement_name_, QByteArray());
    const std::optional<struct stat> displaced = status_of(swapped);
    if (same_file(displaced, seen_)) {
        ::unlinkat(folder_, swapped.constData(), 0);
        return true;
    }
    ::renameat2(folder_, swapped.constData(), folder_, name_.constData(), RENAME_EXCHANGE);
    // Removed only when it is the replacement again: what another process put there since stays.
    if (same_file(status_of(swapped), own))
        replacement_name_ = swapped;
    throw refusal_for(displaced);
}

// Puts the replacement where nothing is, in one step. False when the file system cannot.
bool PackageTarget::take_empty_place() {
    if (::renameat2(folder_, replacement_name_.constData(), folder_, name_.constData(),
                    RENAME_NOREPLACE) == 0)
        return true;
    if (unconditional_only(errno))
        return false;
    if (errno != EEXIST)
        throw failure("Cannot write", path_, errno);
    throw refusal_for(entry_status());
}

// The status of name in the folder, a link's own; none when nothing is there.
std::optional<struct stat> PackageTarget::status_of(const QByteArray& name) const {
    struct stat status {};
    if (::fstatat(folder_, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return status;
    if (errno == ENOENT)
        return std::nullopt;
    throw failure("Cannot create", path_, errno);
}

std::optional<struct stat> PackageTarget::entry_status() const {
    return status_of(name_);
}

// The new file takes the old one's mode, and its owner and group as far as this user may give
// them.
void PackageTarget::keep_status(const struct stat& replaced) {
    const int descriptor = replacement_.handle();
    if (::fchown(descriptor, replaced.st_uid, replaced.st_gid) != 0)
        (void)::fchown(descriptor, uid_t(-1), replaced.st_gid);
    // After the owner: a change of owner takes the set-user and set-group bits away.
    if (::fchmod(descriptor, replaced.st_mode & 07777) != 0)
        throw failure("Cannot keep the mode of", path_, errno);
}

void PackageTarget::check_unchanged() const {
    const std::optional<struct stat> now = entry_status();
    if ((now && !S_ISREG(now->st_mode)) || !same_file(now, seen_))
        throw refusal_for(now);
}

// Why an entry found in the target's place instead of the one seen is not replaced.
std::runtime_error PackageTarget::refusal_for(const std::optional<struct stat>& found) const {
    return refusal(path_, found && !S_ISREG(found->st_mode) ? not_regular : changed);
}
