/*
 * Reads everything the lesson reader program writes to a pipe: one outcome byte, then UTF-16 text
 * bytes read straight into a QString's storage. Before each read it polls the pipe together with
 * the stop's descriptor until the deadline.
 */
#include "LessonReaderOutput.h"

#include "DescriptorWait.h"
#include "LessonReaderEntry.h"
#include "LessonTextLimit.h"

#include <cerrno>
#include <stdexcept>

#include <poll.h>
#include <unistd.h>

namespace {

// The most a child may hand back: its outcome byte and a text at the lesson bound.
constexpr qsizetype max_outcome_bytes = 1 + 2 * LessonTextLimit::max_characters;

std::runtime_error output_failure(const QString& text) {
    return std::runtime_error(text.toStdString());
}

std::runtime_error descriptor_failure() {
    return output_failure(QStringLiteral("Cannot read the file: ") + qt_error_string(errno));
}

// Waits until there is something to read on descriptor, or its end.
void wait_readable(int descriptor, const LessonReadingStop* stop,
                   LessonReaderOutput::Deadline deadline) {
    // Without a stop, the second entry's descriptor is -1, which poll ignores, so only the output
    // is watched.
    pollfd watched[2] = {{descriptor, POLLIN, 0}, {stop ? stop->descriptor() : -1, POLLIN, 0}};
    const DescriptorWait::Outcome outcome = DescriptorWait::until(watched, deadline);
    if (outcome == DescriptorWait::Outcome::failed)
        throw descriptor_failure();
    if (stop && stop->stopped())
        throw output_failure(QStringLiteral("The reading was stopped."));
    if (outcome == DescriptorWait::Outcome::timed_out)
        throw output_failure(lesson_reader_too_long_text);
}

// Reads once from descriptor into room bytes at into; 0 at its end.
qsizetype read_some(int descriptor, char* into, qsizetype room, const LessonReadingStop* stop,
                    LessonReaderOutput::Deadline deadline) {
    for (;;) {
        wait_readable(descriptor, stop, deadline);
        const ssize_t count = ::read(descriptor, into, size_t(room));
        if (count >= 0)
            return qsizetype(count);
        // EINTR and EAGAIN go back to waiting instead of failing the reading.
        if (errno != EINTR && errno != EAGAIN)
            throw descriptor_failure();
    }
}

} // namespace

LessonReaderOutput LessonReaderOutput::read(int descriptor, const LessonReadingStop* stop,
                                            Deadline deadline) {
    constexpr qsizetype chunk_bytes = 65536;
    LessonReaderOutput written;
    // No byte at all means the child wrote nothing; size stays 0, which is_outcome refuses.
    written.size = read_some(descriptor, &written.kind, 1, stop, deadline);
    if (written.size == 0)
        return written;
    qsizetype text_bytes = 0;
    for (;;) {
        // Each pass makes room, in QChars, for every byte so far plus one more chunk. For example,
        // after 70000 bytes the text holds (70000 + 65536 + 1) / 2 = 67768 characters, which is
        // 135536 bytes.
        written.text.resize((text_bytes + chunk_bytes + 1) / 2);
        char* free_space = reinterpret_cast<char*>(written.text.data()) + text_bytes;
        const qsizetype count = read_some(descriptor, free_space, chunk_bytes, stop, deadline);
        if (count == 0)
            break;
        text_bytes += count;
        if (1 + text_bytes > max_outcome_bytes)
            throw output_failure(LessonTextLimit::too_long_text());
    }
    written.size += text_bytes;
    // An odd byte count leaves its last byte out of the text, but size still counts it, so
    // is_outcome sees that the text was not whole.
    written.text.truncate(text_bytes / 2);
    return written;
}

bool LessonReaderOutput::is_outcome() const {
    // size is 1 plus the text bytes, so an odd size means an even number of UTF-16 bytes.
    if (size % 2 != 1)
        return false;
    return kind == lesson_outcome_text || kind == lesson_outcome_failure ||
           kind == lesson_outcome_no_module;
}
