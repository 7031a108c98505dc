/*
 * Starts the lesson reader program as a child process under processor, address-space and
 * wall-clock limits, reads its pipe through LessonReaderOutput and then reaps it. The three limits
 * are process-wide atomics that are read once at each start. A child that does not exit with
 * status 0 after writing a well-formed outcome becomes a thrown failure whose text says how it
 * ended.
 */
#include "LessonReaderChild.h"

#include "ChildChannel.h"
#include "ChildProcess.h"
#include "LessonReaderEntry.h"
#include "LessonReaderOutput.h"

#include <atomic>
#include <chrono>
#include <stdexcept>

#include <signal.h>
#include <sys/wait.h>

namespace {

// Loaded at each start, so a change by use_limits_for_tests reaches only the readings that begin
// after it.
std::atomic<int> cpu_seconds_limit{LessonReaderChild::default_limits.cpu_seconds};
std::atomic<qint64> address_space_limit{LessonReaderChild::default_limits.address_space_bytes};
std::atomic<int> wall_seconds_limit{LessonReaderChild::default_limits.wall_seconds};

std::runtime_error reading_failure(const QString& text) {
    return std::runtime_error(text.toStdString());
}

// Throws the text that says how a child that handed back no outcome ended.
[[noreturn]] void throw_child_end(int status, double cpu_seconds) {
    // A signal death counts as running out of time only when the child used at least half a second
    // less than its processor limit, for example 14.5 s of a 15 s limit. Any other end without an
    // outcome is "died", unless the exit status is the out-of-memory one.
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL) &&
        cpu_seconds >= cpu_seconds_limit - 0.5)
        throw reading_failure(lesson_reader_too_long_text);
    if (WIFEXITED(status) && WEXITSTATUS(status) == lesson_reader_out_of_memory_status)
        throw reading_failure(lesson_reader_out_of_memory_text);
    throw reading_failure(lesson_reader_died_text);
}

} // namespace

LessonReaderChild::Outcome LessonReaderChild::read(const QString& program, int document,
                                                   const char* symbol,
                                                   const LessonReadingStop* stop) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(wall_seconds_limit.load());
    ChildChannel pipe(ChildChannel::Kind::Pipe, QStringLiteral("Cannot read the file"));
    ChildProcess child(QStringLiteral("the lesson reader program"), program,
                       {QString::fromLatin1(symbol), QString::number(cpu_seconds_limit.load()),
                        QString::number(address_space_limit.load())},
                       document, pipe.child_end());
    // Closing this end here leaves the child as the pipe's only writer, so the read sees end of
    // file once the child exits or closes its output.
    pipe.close_child_end();
    LessonReaderOutput written = LessonReaderOutput::read(pipe.own_end(), stop, deadline);
    // The child is reaped only after its output has ended.
    const auto [status, cpu_seconds] = child.reap();
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0 && written.is_outcome()))
        throw_child_end(status, cpu_seconds);
    return {written.kind, std::move(written.text)};
}

void LessonReaderChild::use_limits_for_tests(Limits limits) {
    cpu_seconds_limit = limits.cpu_seconds;
    address_space_limit = limits.address_space_bytes;
    wall_seconds_limit = limits.wall_seconds;
}
