#pragma once

#include <QString>

class QWidget;

// Turns a lesson file into the plain text that goes into a prompt, by the file's extension in
// any letter case: ".txt" (strict UTF-8), ".docx", ".odt" and ".pdf". The document readers live
// in a module of their own that is loaded on first use.
class LessonFileReader {
public:
    // The lesson text. Shows its own box, parented to parent, and returns the empty text for an
    // unsupported extension, a missing document reader and any failure to read a PDF. Throws
    // std::runtime_error with the reason for every other failure (no such file, invalid UTF-8, a
    // damaged Word or OpenDocument file, a document past the size limits).
    static QString read(const QString& path, QWidget* parent);
};
