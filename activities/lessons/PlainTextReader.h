#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Lesson text from a plain-text file: strict UTF-8, CR LF and a lone CR turned into LF, a
// leading byte-order mark kept. The text is decoded step by step as the bytes come, so a huge
// file is refused as soon as its text passes LessonTextLimit, without being held whole.
class PlainTextReader {
public:
    // Throws std::runtime_error when the device fails or shrinks, the bytes are not valid UTF-8
    // or the text passes LessonTextLimit (with its message).
    static QString read(QIODevice& device);
    // The same for bytes in memory.
    static QString decode(const QByteArray& bytes);
};
