#pragma once

#include "LessonReaderEntry.h"

#include <QString>

// Where the document readers are: the lesson reader program and the modules it loads, all in the
// activities library's own folder, never found through the loader's search path. The program's
// own process loads none of them.
class DocumentReaderLibrary {
public:
    // Absolute path of the lesson reader program.
    static QString program_path();

    // The entry point that tests read every kind of document with, in the reading thread's own
    // process, in place of the program; null (the default) for none. Safe while readings run on
    // other threads.
    static LessonDocumentEntry entry_for_tests();
    static void use_entry_for_tests(LessonDocumentEntry entry);
};
