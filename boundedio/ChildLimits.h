#pragma once

#include <QtGlobal>

#include <sys/resource.h>

// The limits a child program holds itself to, first thing, so that whatever its input makes the
// libraries it runs do, it ends within them and the program that runs it stays as it was. It
// also ends with that program, and leaves no core with its input behind.
struct ChildLimits {
    rlim_t cpu_seconds = 0;         // 0 leaves it unlimited
    rlim_t address_space_bytes = 0; // 0 leaves it unlimited
    // The status it ends with when an allocation failed (libraries that abort when one fails
    // leave ENOMEM behind), and when it aborted for another reason.
    int out_of_memory_status;
    int died_status;

    // Holds this process to the limits; false when one of them could not be set.
    bool hold() const;

    // Writes all of data to descriptor; false when it could not.
    static bool write_all(int descriptor, const char* data, qsizetype size);
};
