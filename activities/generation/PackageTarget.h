#pragma once

#include "FileDescriptor.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>
#include <stdexcept>

#include <sys/stat.h>

// The entry an export replaces, looked at once: the path's own entry, or the regular file its
// links lead to, which keeps them links. Every link on the way, in the folders' parts too, is
// followed only where the kernel's protection of links in shared folders would follow it, whatever
// the kernel's setting. The entry's folder, and the file when there is one, are held open from
// then on, so what is checked is the entry that is replaced, whatever happens to the path's links
// and folders meanwhile, and no other file can take the checked one's number.
class PackageTarget {
public:
    // Throws std::runtime_error "Cannot replace <path>: <reason>" when the entry is anything but
    // a regular file or nothing (a folder, a named pipe, a device, a link to one of them or to
    // nothing, a link that another user put in a sticky folder everyone may write to), and
    // "Cannot create <path>: <error>" when its folder cannot be opened.
    explicit PackageTarget(const QString& path);
    // Removes a replacement that was not put in place.
    ~PackageTarget();
    PackageTarget(const PackageTarget&) = delete;
    PackageTarget& operator=(const PackageTarget&) = delete;

    // A new file beside the entry, open for writing without a buffer, which replace() puts in the
    // entry's place; nobody but its owner may open it until then. Throws "Cannot create <path>:
    // <error>".
    QFile& open_replacement();

    // Gives the replacement the replaced file's mode and, as far as this user may, its owner (a
    // new file the mode the process's mask gives), and puts it in the entry's place, provided the
    // entry is still the file that was looked at (or still nothing): in one step where the file
    // system can, a swap whose displaced entry is put back unless it is that file. Throws "Cannot
    // replace <path>: <reason>" when the entry changed, and "Cannot write <path>: <error>" or
    // "Cannot set the mode of <path>: <error>" on a failure.
    void replace();

private:
    void look_at(const QString& path);
    bool pass_link(const struct stat& link);
    QByteArray link_text(int descriptor) const;
    void follow(const QByteArray& text);
    int walk_to(const QByteArray& text);
    int enter(const QByteArray& text);
    bool exchange_with_seen();
    bool take_empty_place();
    std::optional<struct stat> status_of(const QByteArray& name) const;
    struct stat held_status(int descriptor) const;
    bool is_held(const std::optional<struct stat>& found, int descriptor) const;
    void keep_status(const struct stat& replaced);
    void give_mode(mode_t mode);
    void check_unchanged() const;
    std::runtime_error refusal_for(const std::optional<struct stat>& found) const;

    QString path_;
    FileDescriptor folder_;
    QByteArray name_;
    // The regular file at the entry, held open; none when nothing was there.
    FileDescriptor seen_;
    // The links followed so far, in every part of the path.
    int links_ = 0;
    QFile replacement_;
    QByteArray replacement_name_;
};
