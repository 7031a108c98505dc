#pragma once

#include <QString>

#include <sys/types.h>

// Whether a file can be changed by nobody but root and one user: neither the file nor any
// folder on the way to it, symbolic links followed, may be written or replaced by anyone else.
//
// Every entry on the way must belong to root or the user, and be writable by its owner alone.
// A folder that others may write is allowed only with the sticky bit (as /tmp has it): others
// can add entries there, but can neither rename nor remove one of root's or the user's, so the
// way through it stays. A group's write permission counts as others', whoever is in the group.
class ProtectedPath {
public:
    ProtectedPath() = delete;

    // Why someone other than root and user could change what path leads to (naming the entry
    // that allows it), or why it leads nowhere; the empty text when nobody else can.
    static QString why_others_can_change(const QString& path, uid_t user);
};
