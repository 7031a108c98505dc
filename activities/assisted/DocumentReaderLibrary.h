#pragma once

#include "LessonReaderEntry.h"

#include <QString>

// The modules of the document readers: the Word and OpenDocument readers in one, the PDF reader
// in another. Each is loaded on first use from the activities library's own folder and never
// through the loader's search path, so the PDF library is loaded only when a PDF is read.
class DocumentReaderLibrary {
public:
    // The named entry point, or null when its module or the entry point is missing. The module
    // stays loaded once found.
    static LessonDocumentEntry entry(const char* symbol);

    // File name of the module that holds the entry point symbol.
    static const char* module_file(const char* symbol);

    // Absolute path of the module file that entry loads for symbol.
    static QString library_path(const char* symbol);

    // Tests read every kind of document with an entry of the same form; null restores the
    // modules. Safe while readings run on other threads.
    static void use_entry_for_tests(LessonDocumentEntry entry);
};
