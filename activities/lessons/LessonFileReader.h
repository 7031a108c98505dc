#pragma once

#include "LessonReading.h"
#include "LessonReadingStop.h"

#include <QString>

// Turns a lesson file into the plain text that goes into a prompt, by the file's extension in
// any letter case: ".txt" (strict UTF-8), ".docx", ".odt" and ".pdf". A plain text is read here,
// within its bound; a document in the lesson reader program (LessonReaderChild), whose time and
// memory are bounded. Shows nothing and touches no widget, so it runs on any thread.
class LessonFileReader {
public:
    // The lesson text, or the problem to show instead: an unsupported extension, a missing
    // document reader, any failure to read (no such file, anything but a regular file, a file
    // over DeviceReader::max_file_bytes or one that shrinks while it is read, invalid UTF-8, a
    // damaged document, a document past the size limits, a text past LessonTextLimit, a reading
    // past its time or memory or a reader that died), or a lesson without readable text. A
    // document's reading ends, as a failure, as soon as stop is called. Throws nothing.
    static LessonReading read(const QString& path, const LessonReadingStop* stop = nullptr);
};
