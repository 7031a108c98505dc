#pragma once

#include "LessonReading.h"

#include <QString>

// Turns a lesson file into the plain text that goes into a prompt, by the file's extension in
// any letter case: ".txt" (strict UTF-8), ".docx", ".odt" and ".pdf". The document readers live
// in a module of their own that is loaded on first use. Shows nothing and touches no widget, so
// it runs on any thread.
class LessonFileReader {
public:
    // The lesson text, or the problem to show instead: an unsupported extension, a missing
    // document reader, any failure to read (no such file, anything but a regular file, a file
    // that shrinks while it is read, invalid UTF-8, a damaged document, a document past the size
    // limits, a text past LessonTextLimit), or a lesson without readable text. Throws nothing.
    static LessonReading read(const QString& path);
};
