/*
 * Finds a reader entry point by symbol: it loads the module named for that symbol from the library
 * folder, unless tests have installed a replacement entry.
 */
#include "DocumentReaderLibrary.h"

#include "LibraryLocation.h"

#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>

#include <atomic>
#include <cstring>

namespace {

Q_LOGGING_CATEGORY(document_reader_log, "quorvane.lessonreaders")

std::atomic<LessonDocumentEntry> test_entry{nullptr};

} // namespace

const char* DocumentReaderLibrary::module_file(const char* symbol) {
    // The PDF symbol alone maps to the PDF module; any other symbol goes to the lesson readers
    // module.
    return std::strcmp(symbol, read_pdf_symbol) == 0 ? pdf_reader_file_name
                                                     : lesson_readers_file_name;
}

QString DocumentReaderLibrary::library_path(const char* symbol) {
    return QDir(LibraryLocation::folder()).filePath(QString::fromUtf8(module_file(symbol)));
}

LessonDocumentEntry DocumentReaderLibrary::entry(const char* symbol) {
    // A test entry stands in for every symbol, and no module is loaded.
    if (const LessonDocumentEntry replaced = test_entry.load())
        return replaced;
    // The QLibrary object going out of scope does not unload the module.
    QLibrary module(library_path(symbol));
    if (!module.load()) {
        qCWarning(document_reader_log) << module.errorString();
        return nullptr;
    }
    // resolve yields null for a symbol the module lacks.
    return reinterpret_cast<LessonDocumentEntry>(module.resolve(symbol));
}

void DocumentReaderLibrary::use_entry_for_tests(LessonDocumentEntry entry) {
    test_entry.store(entry);
}
