#pragma once

#include "FileDescriptor.h"

#include <QString>

// Two connected descriptors: one this process keeps, one it hands to a child program. Both are
// closed on exec and when the channel goes; the child's end may be closed sooner, once handed
// over, so that this end sees the child's end of output.
class ChildChannel {
public:
    enum class Kind {
        Pipe,      // the child writes, this process reads
        SocketPair // both ways, and no write can raise SIGPIPE when sent with MSG_NOSIGNAL
    };

    // Throws std::runtime_error "FAILURE: REASON" when the descriptors cannot be made.
    ChildChannel(Kind kind, const QString& failure);

    int own_end() const { return own_.get(); }
    int child_end() const { return child_.get(); }
    void close_child_end() { child_ = FileDescriptor(); }

private:
    FileDescriptor own_;
    FileDescriptor child_;
};
