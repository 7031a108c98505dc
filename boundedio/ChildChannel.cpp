/*
 * Makes a connected pair of descriptors in one call and gives the first end to own_ and the second
 * to child_. When the call fails, it throws the caller's text followed by errno's reason.
 */
#include "ChildChannel.h"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/socket.h>

ChildChannel::ChildChannel(Kind kind, const QString& failure) {
    int ends[2];
    // The close-on-exec flag is set by the same call that makes the ends, so neither end ever
    // exists without it.
    const int made = kind == Kind::Pipe ? pipe2(ends, O_CLOEXEC)
                                        : socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
    if (made != 0)
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(failure, qt_error_string(errno)).toStdString());
    // A pipe's first end reads what its second one writes.
    own_ = FileDescriptor(ends[0]);
    child_ = FileDescriptor(ends[1]);
}
