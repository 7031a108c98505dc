#pragma once

#include "LessonReaderEntry.h"

#include <QString>

// The module of the Word, OpenDocument and PDF readers, loaded on first use from the activities
// library's own folder and never through the loader's search path, so the PDF library is not
// loaded at start-up.
class DocumentReaderLibrary {
public:
    // The named entry point, or null when the module or the entry point is missing. The module
    // stays loaded once found.
    static LessonDocumentEntry entry(const char* symbol);

    // Absolute path of the module file that entry loads.
    static QString library_path();

    // Tests read every kind of document with an entry of the same form; null restores the
    // module. Safe while readings run on other threads.
    static void use_entry_for_tests(LessonDocumentEntry entry);
};
