/*
 * Builds the lesson reader program's path inside LibraryLocation's folder, and keeps the tests'
 * entry point in one process-wide atomic slot.
 */
#include "DocumentReaderLibrary.h"

#include "LibraryLocation.h"

#include <QDir>

#include <atomic>

namespace {

// Null until a test stores an entry, and atomic so that reading threads can load it.
std::atomic<LessonDocumentEntry> test_entry{nullptr};

} // namespace

QString DocumentReaderLibrary::program_path() {
    return QDir(LibraryLocation::folder())
        .filePath(QString::fromUtf8(lesson_reader_program_file_name));
}

LessonDocumentEntry DocumentReaderLibrary::entry_for_tests() {
    return test_entry.load();
}

void DocumentReaderLibrary::use_entry_for_tests(LessonDocumentEntry entry) {
    test_entry.store(entry);
}
