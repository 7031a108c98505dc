#pragma once

#include <QString>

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

    // Holds this process to the limits. What could not be done when one of them cannot be set,
    // with the system's reason ("limit its processor time (Operation not permitted)"), else an
    // empty text.
    QString hold() const;

    // Ends this process with status as soon as its resident memory has grown by more than bytes
    // from now on: a bound that also holds where the address space cannot be bounded (a
    // sanitizer's shadow memory needs more than any bound), checked every few milliseconds on
    // a thread of its own. False when the resident memory cannot be read.
    static bool end_on_growth(qint64 bytes, int status);

    // Writes all of data to descriptor; false when it could not.
    static bool write_all(int descriptor, const char* data, qsizetype size);
};
