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
};
