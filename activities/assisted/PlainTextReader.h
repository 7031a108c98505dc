#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Lesson text from a plain-text file: strict UTF-8, CR LF and a lone CR turned into LF, a
// leading byte-order mark kept.
class PlainTextReader {
public:
    // Throws std::runtime_error when the bytes are not valid UTF-8.
    static QString decode(const QByteArray& bytes);
    // Throws std::runtime_error when the device fails, holds too much or is not valid UTF-8.
    static QString read(QIODevice& device);
};
