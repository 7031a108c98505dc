#include "PackageTarget.h"

#include "DeviceReader.h"

#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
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
const char* const leads_nowhere = "it is a link that leads to no file";
const char* const planted = "it is a link another user put in a shared folder";

// As many links as the kernel follows in one path.
const int most_links = 40;

// A file system that cannot rename with a condition.
bool unconditional_only(int error) {
    return error == EINVAL || error == ENOSYS;
}

bool same_file(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The kernel's protection of links in shared folders: a link in a sticky folder that everyone may
// write to is followed only by its owner, or when the folder's owner owns it too.
bool may_follow(const struct stat& link, const struct stat& folder) {
    const mode_t open_to_all = S_ISVTX | S_IWOTH;
    return link.st_uid == ::geteuid() || (folder.st_mode & open_to_all) != open_to_all ||
           folder.st_uid == link.st_uid;
}

// The mode a new file takes, which the process's mask decides; its owner's alone where the mask
// cannot be read. The kernel's status of the process tells the mask: umask() would change it for
// every thread while it reads it.
mode_t new_file_mode() {
    QByteArray status;
    try {
        status = DeviceReader::read_file(QStringLiteral("/proc/self/status"), qint64(1) << 16);
    } catch (const std::runtime_error&) {
        return 0600;
    }
    for (const QByteArray& line : status.split('\n')) {
        bool read = false;
        const uint mask = line.startsWith("Umask:") ? line.mid(6).trimmed().toUInt(&read, 8) : 0;
        if (read)
            return 0666 & ~mode_t(mask);
    }
    return 0600;
}

} // namespace

PackageTarget::PackageTarget(const QString& path)
    : path_(path) {
    look_at(path);
}

PackageTarget::~PackageTarget() {
    replacement_.close();
    if (!replacement_name_.isEmpty())
        ::unlinkat(folder_.get(), replacement_name_.constData(), 0);
}

// Opens the path's entry, and while it is a link, the entry the link names, relative to the
// link's folder. Every link on the way, in the folders' parts too, is met one part at a time.
void PackageTarget::look_at(const QString& path) {
    const QByteArray text = QFile::encodeName(path);
    if (text.isEmpty() || text.endsWith('/'))
        throw failure("Cannot create", path, ENOENT);
    folder_ = FileDescriptor(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder_.valid())
        throw failure("Cannot create", path, errno);
    if (const int error = walk_to(text))
        throw failure("Cannot create", path, error);
    for (bool through_link = false;; through_link = true) {
        seen_ = FileDescriptor(
            ::openat(folder_.get(), name_.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!seen_.valid()) {
            if (errno != ENOENT)
                throw failure("Cannot create", path, errno);
            if (through_link)
                throw refusal(path, leads_nowhere);
            return;
        }
        const struct stat status = held_status(seen_.get());
        if (S_ISREG(status.st_mode))
            return;
        if (!S_ISLNK(status.st_mode))
            throw refusal(path, not_regular);
        if (!pass_link(status))
            throw refusal(path, leads_nowhere);
        follow(link_text(seen_.get()));
    }
}

// Counts a link about to be followed from the folder held; false when the kernel would have
// followed as many already. Throws the refusal of a link another user put in a shared folder.
bool PackageTarget::pass_link(const struct stat& link) {
    if (links_ == most_links)
        return false;
    ++links_;
    if (!may_follow(link, held_status(folder_.get())))
        throw refusal(path_, planted);
    return true;
}

// The text of the link open as descriptor.
QByteArray PackageTarget::link_text(int descriptor) const {
    char text[PATH_MAX];
    const ssize_t size = ::readlinkat(descriptor, "", text, sizeof text);
    if (size < 0)
        throw failure("Cannot create", path_, errno);
    // A text as long as the buffer may have been cut short.
    if (size == ssize_t(sizeof text))
        throw failure("Cannot create", path_, ENAMETOOLONG);
    return QByteArray(text, size);
}

// Moves from the link held to the entry its text names.
void PackageTarget::follow(const QByteArray& text) {
    seen_ = FileDescriptor();
    const int error = walk_to(text);
    if (error == ENOENT || error == ELOOP)
        throw refusal(path_, leads_nowhere);
    if (error != 0)
        throw failure("Cannot create", path_, error);
}

// Enters the folder that text names up to its last slash, and names the entry after it: "." for
// a text that ends in a slash, which names a folder. 0, or the error that stopped the walk.
int PackageTarget::walk_to(const QByteArray& text) {
    const qsizetype slash = text.lastIndexOf('/');
    name_ = slash + 1 < text.size() ? text.mid(slash + 1) : QByteArrayLiteral(".");
    return enter(text.first(slash + 1));
}

// Enters the folder that text names, from the folder held or from the root, one part at a time:
// each link on the way is read and its text walked in turn, where pass_link lets it be followed.
// 0, or the error with which the kernel would have stopped.
int PackageTarget::enter(const QByteArray& text) {
    // The parts still to walk, the next one last.
    QByteArrayList ahead;
    const auto put_ahead = [this, &ahead](const QByteArray& walked) {
        if (walked.startsWith('/')) {
            folder_ = FileDescriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!folder_.valid())
                return false;
        }
        const QByteArrayList parts = walked.split('/');
        ahead.append(QByteArrayList(parts.rbegin(), parts.rend()));
        return true;
    };
    if (!put_ahead(text))
        return errno;
    while (!ahead.isEmpty()) {
        const QByteArray part = ahead.takeLast();
        if (part.isEmpty() || part == ".")
            continue;
        FileDescriptor entry(
            ::openat(folder_.get(), part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!entry.valid())
            return errno;
        const struct stat status = held_status(entry.get());
        if (S_ISDIR(status.st_mode))
            folder_ = std::move(entry);
        else if (!S_ISLNK(status.st_mode))
            return ENOTDIR;
        else if (!pass_link(status))
            return ELOOP;
        else if (!put_ahead(link_text(entry.get())))
            return errno;
    }
    return 0;
}

QFile& PackageTarget::open_replacement() {
    // A name nobody can guess, so that nobody can put anything there first.
    const QByteArray name =
        ".quorvane-export-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    // Its owner's alone while it is written: replace() gives it its final mode.
    FileDescriptor descriptor(::openat(folder_.get(), name.constData(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!descriptor.valid())
        throw failure("Cannot create", path_, errno);
    replacement_name_ = name;
    // Unbuffered: through the buffer, a disk that fills up half-way gives a short write that
    // nothing notices, and a cut package would replace the previous one.
    if (!replacement_.open(descriptor.get(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                           QFileDevice::AutoCloseHandle))
        throw std::runtime_error("Cannot create " + path_.toStdString() + ": " +
                                 replacement_.errorString().toStdString());
    descriptor.release();
    return replacement_;
}

void PackageTarget::replace() {
    // After the write: for an unprivileged writer, writing takes the set-user bit away.
    if (seen_.valid())
        keep_status(held_status(seen_.get()));
    else
        give_mode(new_file_mode());
    if (::fsync(replacement_.handle()) != 0)
        throw failure("Cannot write", path_, errno);
    if (!(seen_.valid() ? exchange_with_seen() : take_empty_place())) {
        // As late as can be: between this check and the rename, the entry is not looked at again.
        check_unchanged();
        if (::renameat(folder_.get(), replacement_name_.constData(), folder_.get(),
                       name_.constData()) != 0)
            throw failure("Cannot write", path_, errno);
    }
    replacement_name_.clear();
}

// Swaps the replacement and the entry in one step, then looks at what was displaced: the file held
// since the start goes; anything else is put back. False when the file system cannot swap.
bool PackageTarget::exchange_with_seen() {
    if (::renameat2(folder_.get(), replacement_name_.constData(), folder_.get(), name_.constData(),
                    RENAME_EXCHANGE) != 0) {
        if (unconditional_only(errno))
            return false;
        if (errno == ENOENT)
            throw refusal(path_, changed);
        throw failure("Cannot write", path_, errno);
    }
    // The name now holds what was displaced, which only the file held since the start may lose.
    const QByteArray swapped = std::exchange(replacement_name_, QByteArray());
    const std::optional<struct stat> displaced = status_of(swapped);
    if (is_held(displaced, seen_.get())) {
        ::unlinkat(folder_.get(), swapped.constData(), 0);
        return true;
    }
    ::renameat2(folder_.get(), swapped.constData(), folder_.get(), name_.constData(),
                RENAME_EXCHANGE);
    // Removed only when it is the replacement again: what another process put there since stays.
    if (is_held(status_of(swapped), replacement_.handle()))
        replacement_name_ = swapped;
    throw refusal_for(displaced);
}

// Puts the replacement where nothing is, in one step. False when the file system cannot.
bool PackageTarget::take_empty_place() {
    if (::renameat2(folder_.get(), replacement_name_.constData(), folder_.get(), name_.constData(),
                    RENAME_NOREPLACE) == 0)
        return true;
    if (unconditional_only(errno))
        return false;
    if (errno != EEXIST)
        throw failure("Cannot write", path_, errno);
    throw refusal_for(status_of(name_));
}

// The status of name in the folder, a link's own; none when nothing is there.
std::optional<struct stat> PackageTarget::status_of(const QByteArray& name) const {
    struct stat status{};
    if (::fstatat(folder_.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return status;
    if (errno == ENOENT)
        return std::nullopt;
    throw failure("Cannot create", path_, errno);
}

struct stat PackageTarget::held_status(int descriptor) const {
    struct stat status{};
    if (::fstat(descriptor, &status) != 0)
        throw failure("Cannot create", path_, errno);
    return status;
}

// Whether what was found is the file open as descriptor. While it is held open, its number is
// nobody else's: a file made after it went cannot be taken for it.
bool PackageTarget::is_held(const std::optional<struct stat>& found, int descriptor) const {
    return found && same_file(*found, held_status(descriptor));
}

// The new file takes the old one's mode, and its owner and group as far as this user may give
// them.
void PackageTarget::keep_status(const struct stat& replaced) {
    const int descriptor = replacement_.handle();
    if (::fchown(descriptor, replaced.st_uid, replaced.st_gid) != 0)
        (void)::fchown(descriptor, uid_t(-1), replaced.st_gid);
    // After the owner: a change of owner takes the set-user and set-group bits away.
    give_mode(replaced.st_mode & 07777);
}

void PackageTarget::give_mode(mode_t mode) {
    if (::fchmod(replacement_.handle(), mode) != 0)
        throw failure("Cannot set the mode of", path_, errno);
}

void PackageTarget::check_unchanged() const {
    const std::optional<struct stat> now = status_of(name_);
    if (seen_.valid() ? !is_held(now, seen_.get()) : now.has_value())
        throw refusal_for(now);
}

// Why an entry found in the target's place instead of the one seen is not replaced.
std::runtime_error PackageTarget::refusal_for(const std::optional<struct stat>& found) const {
    return refusal(path_, found && !S_ISREG(found->st_mode) ? not_regular : changed);
}
