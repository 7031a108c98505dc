#include "DocumentReaderLibrary.h"

#include "LibraryLocation.h"

#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>

#include <atomic>

namespace {

Q_LOGGING_CATEGORY(document_reader_log, "quorvane.lessonreaders")

std::atomic<LessonDocumentEntry> test_entry{nullptr};

} // namespace

QString DocumentReaderLibrary::library_path() {
    return QDir(LibraryLocation::folder()).filePath(QString::fromUtf8(lesson_readers_file_name));
}

LessonDocumentEntry DocumentReaderLibrary::entry(const char* symbol) {
    if (const LessonDocumentEntry replaced = test_entry.load())
        return replaced;
    QLibrary module(library_path());
    if (!module.load()) {
        qCWarning(document_reader_log) << module.errorString();
        return nullptr;
    }
    return reinterpret_cast<LessonDocumentEntry>(module.resolve(symbol));
}

void DocumentReaderLibrary::use_entry_for_tests(LessonDocumentEntry entry) {
    test_entry.store(entry);
}
