// The lesson reader program: reads one lesson document in a process of its own (see
// LessonReaderEntry.h for how it is run and what it writes). The program that runs it bounds it
// from outside: whatever a library does with a hostile document, this process runs out of
// processor time or memory and ends, and the program stays as it was.

#include "ChildLimits.h"
#include "LessonReaderEntry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdlib>
#include <limits>

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int usage_status = 2;
constexpr int write_failed_status = 4;
constexpr int died_status = 5;

// Why the process cannot be held to the limits, as the reading's failure, or nothing when it is:
// a document is read only within all of them.
QString hold_to_limits(const char* cpu_seconds, const char* address_space_bytes) {
    const ChildLimits limits{std::strtoull(cpu_seconds, nullptr, 10),
                             std::strtoull(address_space_bytes, nullptr, 10),
                             lesson_reader_out_of_memory_status, died_status};
    const QString failure = limits.hold();
    if (failure.isEmpty())
        return failure;
    return QStringLiteral("Cannot read the file: the reader could not %1.").arg(failure);
}

QString own_folder() {
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path();
}

int write_outcome(char kind, const QString& text) {
    const bool written =
        ChildLimits::write_all(STDOUT_FILENO, &kind, 1) &&
        ChildLimits::write_all(STDOUT_FILENO, reinterpret_cast<const char*>(text.utf16()),
                               text.size() * 2);
    return written ? 0 : write_failed_status;
}

int read_document(const char* symbol) {
    const char* module_file = lesson_reader_module_file(symbol);
    if (!module_file)
        return usage_status;
    const QByteArray path =
        QFile::encodeName(QDir(own_folder()).filePath(QFile::decodeName(module_file)));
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
