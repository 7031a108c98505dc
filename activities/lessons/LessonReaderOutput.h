#pragma once

#include "LessonReadingStop.h"

#include <QString>

#include <chrono>

// What the lesson reader program writes until it closes its output (see LessonReaderEntry.h):
// how many bytes, the first of them, and those after it read straight into the text, so that a
// long text is copied nowhere.
struct LessonReaderOutput {
    using Deadline = std::chrono::steady_clock::time_point;

    qsizetype size = 0;
    char kind = 0;
    QString text;

    // Reads descriptor until its writer closes it. Throws std::runtime_error with
    // lesson_reader_too_long_text once deadline has passed, with LessonTextLimit::too_long_text()
    // past the most an outcome may hold, and when stop was called or the descriptor fails.
    static LessonReaderOutput read(int descriptor, const LessonReadingStop* stop,
                                   Deadline deadline);

    // One of the outcome bytes, then a whole text in UTF-16.
    bool is_outcome() const;
};
