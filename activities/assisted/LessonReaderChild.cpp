#include "LessonReaderChild.h"

#include "ChildProcess.h"
#include "LessonReaderEntry.h"
#include "LessonTextLimit.h"

#include <atomic>
#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::atomic<int> cpu_seconds_limit{LessonReaderChild::default_limits.cpu_seconds};
std::atomic<qint64> address_space_limit{LessonReaderChild::default_limits.address_space_bytes};

// The most a child may hand back: its outcome byte and a text at the lesson bound.
constexpr qsizetype max_outcome_bytes = 1 + 2 * LessonTextLimit::max_characters;

std::runtime_error reading_failure(const QString& text) {
    return std::runtime_error(text.toStdString());
}

// Both ends close themselves; the write end is handed to the child.
struct OutcomePipe {
    int read_end = -1;
    int write_end = -1;
    OutcomePipe() {
        int ends[2];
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
    void close_write_end() {
        if (write_end >= 0)
            ::close(std::exchange(write_end, -1));
    }
    OutcomePipe(const OutcomePipe&) = delete;
    OutcomePipe& operator=(const OutcomePipe&) = delete;
};

// Reads once from the child's output into room bytes at into, when there is something to read;
// 0 once the child closed it. Throws when stop was called.
qsizetype read_some(int output, char* into, qsizetype room, const LessonReadingStop* stop) {
    for (;;) {
        pollfd watched[2] = {{output, POLLIN, 0}, {stop ? stop->descriptor() : -1, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0 && errno != EINTR)
            throw reading_failure(QStringLiteral("Cannot read the file: ") +
                                  qt_error_string(errno));
        if (stop && stop->stopped())
            throw reading_failure(QStringLiteral("The reading was stopped."));
        const ssize_t count = ::read(output, into, size_t(room));
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return count < 0 ? 0 : qsizetype(count);
    }
}

// What the child wrote until it closed its output: how many bytes, the first of them, and those
// after it read straight into the text, so that a long text is copied nowhere.
struct ChildOutput {
    qsizetype size = 0;
    char kind = 0;
    QString text;
};

ChildOutput child_output(int output, const LessonReadingStop* stop) {
    constexpr qsizetype chunk_bytes = 65536;
    ChildOutput written;
    written.size = read_some(output, &written.kind, 1, stop);
    if (written.size == 0)
        return written;
    qsizetype text_bytes = 0;
    for (;;) {
        written.text.resize((text_bytes + chunk_bytes + 1) / 2);
        char* free_space = reinterpret_cast<char*>(written.text.data()) + text_bytes;
        const qsizetype count = read_some(output, free_space, chunk_bytes, stop);
        if (count == 0)
            break;
        text_bytes += count;
        if (1 + text_bytes > max_outcome_bytes)
            throw reading_failure(LessonTextLimit::too_long_text());
    }
    written.size += text_bytes;
    written.text.truncate(text_bytes / 2);
    return written;
}

// Throws the text that says how a child that handed back no outcome ended.
[[noreturn]] void throw_child_end(int status, double cpu_seconds) {
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL) &&
        cpu_seconds >= cpu_seconds_limit - 0.5)
        throw reading_failure(lesson_reader_too_long_text);
    if (WIFEXITED(status) && WEXITSTATUS(status) == lesson_reader_out_of_memory_status)
        throw reading_failure(lesson_reader_out_of_memory_text);
    throw reading_failure(lesson_reader_died_text);
}

bool is_outcome(const ChildOutput& written) {
    if (written.size % 2 != 1)
        return false;
    return written.kind == lesson_outcome_text || written.kind == lesson_outcome_failure ||
           written.kind == lesson_outcome_no_module;
}

} // namespace

LessonReaderChild::Outcome LessonReaderChild::read(const QString& program, int document,
                                                   const char* symbol,
                                                   const LessonReadingStop* stop) {
    OutcomePipe pipe;
    ChildProcess child(QStringLiteral("the lesson reader program"), program,
                       {QString::fromLatin1(symbol), QString::number(cpu_seconds_limit.load()),
                        QString::number(address_space_limit.load())},
                       document, pipe.write_end);
    pipe.close_write_end();
    ChildOutput written = child_output(pipe.read_end, stop);
    const auto [status, cpu_seconds] = child.reap();
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0 && is_outcome(written)))
        throw_child_end(status, cpu_seconds);
    return {written.kind, std::move(written.text)};
}

void LessonReaderChild::use_limits_for_tests(Limits limits) {
    cpu_seconds_limit = limits.cpu_seconds;
    address_space_limit = limits.address_space_bytes;
}
