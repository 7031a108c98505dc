#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Lesson text of a PDF file through poppler: the text of every page in page order, the empty
// text for a page without a text layer, joined with "\n".
class PdfDocumentReader {
public:
    // Throws std::runtime_error when the device fails, the document is damaged or encrypted,
    // or a page cannot be read.
    static QString read(QIODevice& device);
    // The same for the bytes of a PDF file.
    static QString page_text(const QByteArray& pdf);
};
