/*
 * Runs a document reader as a separate program and turns how it ended into a lesson outcome or a
 * thrown failure. read opens a pipe, starts the child through ChildProcess with the entry symbol
 * and the CPU and address-space limits as arguments, passing it the document and the pipe's write
 * end. It then reads the written outcome until stop or the wall-clock deadline, and reaps the
 * child. Only a child that exited with status 0 and wrote a whole outcome yields a result; any
 * other end becomes one of three failure texts. The limits live in atomics that tests may replace.
 */
#include "LessonReaderChild.h"

#include "ChildProcess.h"
#include "LessonReaderEntry.h"
#include "LessonReaderOutput.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each read loads these once; they are atomics so that use_limits_for_tests can store from one
// thread while a reading on another thread loads them, without a data race.
std::atomic<int> cpu_seconds_limit{LessonReaderChild::default_limits.cpu_seconds};
std::atomic<qint64> address_space_limit{LessonReaderChild::default_limits.address_space_bytes};
std::atomic<int> wall_seconds_limit{LessonReaderChild::default_limits.wall_seconds};

std::runtime_error reading_failure(const QString& text) {
    return std::runtime_error(text.toStdString());
}

// Both ends close themselves; the write end is handed to the child.
struct OutcomePipe {
    int read_end = -1;
    int write_end = -1;
    OutcomePipe() {
        int ends[2];
        // O_CLOEXEC keeps both ends from being inherited across an exec by default.
        if (pipe2(ends, O_CLOEXEC) != 0)
            throw reading_failure(QStringLiteral("Cannot read the file: ") +
                                  qt_error_string(errno));
        read_end = ends[0];
        write_end = ends[1];
    }
    ~OutcomePipe() {
        ::close(read_end);
        close_write_end();
    }
    // Resetting write_end to -1 makes a second call, and the destructor after an explicit close,
    // close nothing twice.
    void close_write_end() {
        if (write_end >= 0)
            ::close(std::exchange(write_end, -1));
    }
    OutcomePipe(const OutcomePipe&) = delete;
    OutcomePipe& operator=(const OutcomePipe&) = delete;
};

// Throws the text that says how a child that handed back no outcome ended.
[[noreturn]] void throw_child_end(int status, double cpu_seconds) {
    // A kill by SIGXCPU or SIGKILL counts as too long only when the CPU time used came within half
    // a second of the limit; with a limit of 10, a kill at 9.6 seconds reads as too long, one at 3
    // seconds as a death.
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
    // Taken before the child starts, so its start-up counts against the wall-clock limit too.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(wall_seconds_limit.load());
    OutcomePipe pipe;
    ChildProcess child(QStringLiteral("the lesson reader program"), program,
                       {QString::fromLatin1(symbol), QString::number(cpu_seconds_limit.load()),
                        QString::number(address_space_limit.load())},
                       document, pipe.write_end);
    // Once the parent's copy is closed the child is the only writer, so the read sees end of file
    // when the child exits instead of waiting out the deadline.
    pipe.close_write_end();
    LessonReaderOutput written = LessonReaderOutput::read(pipe.read_end, stop, deadline);
    const auto [status, cpu_seconds] = child.reap();
    // A whole outcome is still refused when the exit status is not 0, and a clean exit without a
    // whole outcome fails as well.
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0 && written.is_outcome()))
        throw_child_end(status, cpu_seconds);
    return {written.kind, std::move(written.text)};
}

void LessonReaderChild::use_limits_for_tests(Limits limits) {
    cpu_seconds_limit = limits.cpu_seconds;
    address_space_limit = limits.address_space_bytes;
    wall_seconds_limit = limits.wall_seconds;
}
