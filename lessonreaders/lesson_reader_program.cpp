// The lesson reader program: reads one lesson document in a process of its own (see
// LessonReaderEntry.h for how it is run and what it writes). The program that runs it bounds it
// from outside: whatever a library does with a hostile document, this process runs out of
// processor time or memory and ends, and the program stays as it was.

#include "LessonReaderEntry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <dlfcn.h>
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int usage_status = 2;
constexpr int write_failed_status = 4;
constexpr int died_status = 5;

// Why the process cannot hold itself to a limit, as the reading's failure.
QString limit_failure(const char* what) {
    return QStringLiteral("Cannot read the file: the reader could not %1 (%2).")
        .arg(QString::fromLatin1(what), qt_error_string(errno));
}

bool hold_to(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    return setrlimit(resource, &limit) == 0;
}

// Libraries that abort when an allocation fails (poppler does) leave ENOMEM behind.
extern "C" void on_abort(int) {
    _exit(errno == ENOMEM ? lesson_reader_out_of_memory_status : died_status);
}

// Why the process cannot be held to the limits, or nothing when it is: a document is read only
// within all of them.
QString hold_to_limits(const char* cpu_seconds, const char* address_space_bytes) {
    // The process ends with the program that runs it, and leaves no core with the document's
    // content behind.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return limit_failure("tie its end to the program's");
    if (!hold_to(RLIMIT_CORE, 0, 0))
        return limit_failure("turn off its core dumps");
    // Past its processor time it is sent SIGXCPU, a second later SIGKILL.
    const rlim_t cpu = std::strtoull(cpu_seconds, nullptr, 10);
    if (!hold_to(RLIMIT_CPU, cpu, cpu + 1))
        return limit_failure("limit its processor time");
    const rlim_t bytes = std::strtoull(address_space_bytes, nullptr, 10);
    if (bytes != 0 && !hold_to(RLIMIT_AS, bytes, bytes))
        return limit_failure("limit its memory");
    struct sigaction action {};
    action.sa_handler = &on_abort;
    sigaction(SIGABRT, &action, nullptr);
    // Whatever the thread that started it blocked, the limits' signals reach it.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    return QString();
}

QString own_folder() {
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path();
}

bool write_all(const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

int write_outcome(char kind, const QString& text) {
    const bool written = write_all(&kind, 1) &&
                         write_all(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return written ? 0 : write_failed_status;
}

int read_document(const char* symbol) {
    const char* module_file = lesson_reader_module_file(symbol);
    if (!module_file)
        return usage_status;
    const QByteArray path = QFile::encodeName(QDir(own_folder()).filePath(module_file));
    void* module = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    auto entry = module ? reinterpret_cast<LessonDocumentEntry>(dlsym(module, symbol)) : nullptr;
    if (!entry)
        return write_outcome(lesson_outcome_no_module, QString::fromLocal8Bit(dlerror()));
    QFile document;
    if (!document.open(STDIN_FILENO, QIODevice::ReadOnly))
        return write_outcome(lesson_outcome_failure, document.errorString());
    QString text;
    QString error;
    return entry(&document, &text, &error) ? write_outcome(lesson_outcome_text, text)
                                           : write_outcome(lesson_outcome_failure, error);
}

// The process reads one document and ends: memory it frees is kept for its next allocations
// instead of going back to the system and being faulted in again, page by page.
void keep_freed_memory() {
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    mallopt(M_TOP_PAD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return usage_status;
    if (const QString failure = hold_to_limits(argv[2], argv[3]); !failure.isEmpty())
        _exit(write_outcome(lesson_outcome_failure, failure));
    keep_freed_memory();
    // The outcome is written unbuffered: nothing is left for the libraries' teardown to do, so
    // the process ends at once.
    _exit(read_document(argv[1]));
}
