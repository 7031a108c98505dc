#pragma once

#include "LessonReaderEntry.h"
#include "LessonReadingStop.h"

#include <QString>

// Reads one lesson document in the lesson reader program (see LessonReaderEntry.h), a child
// process held to a processor time, an address space and a time on the clock. Whatever the
// document holds, and whatever becomes of the child, the reading ends within the limits, and at
// once when its stop is called; the child hands back at most a text of LessonTextLimit's bound,
// and nothing else of it reaches this process.
class LessonReaderChild {
public:
    struct Limits {
        int cpu_seconds;
        qint64 address_space_bytes; // 0 leaves it unlimited
        // On the clock: a child that is stopped or asleep takes no processor time.
        int wall_seconds;
    };
    // 15 s of processor time, 60 s on the clock and 512 MB. A sanitizer's shadow memory takes
    // far more address space than the reading itself: there it is left open.
#if defined(QUORVANE_ADDRESS_SANITIZER)
    static constexpr Limits default_limits{15, 0, 60};
#else
    static constexpr Limits default_limits{15, qint64(512) << 20, 60};
#endif

    // What the reader said: one of the outcome bytes of LessonReaderEntry.h and its text.
    struct Outcome {
        char kind;
        QString text;
    };

    // Runs the program for the entry point symbol on the document open as the descriptor
    // document, at the program's path. Throws std::runtime_error with the texts of
    // LessonReaderEntry.h when the child runs out of processor time, time on the clock or memory
    // or dies, with LessonTextLimit::too_long_text() when it hands back more than a lesson text,
    // and when the program cannot be started (its path and the reason), its output cannot be
    // read or stop was called.
    static Outcome read(const QString& program, int document, const char* symbol,
                        const LessonReadingStop* stop);

    // Tests hold the child to limits of their own; the default again when given default_limits.
    static void use_limits_for_tests(Limits limits);
};
