#pragma once

#include <QIODevice>
#include <QString>

// Lesson text of a PDF file through poppler: the text of every page in page order, the empty
// text for a page without a text layer, joined with "\n". Each page's text is cleaned of what
// poppler's layout adds (see lesson_page_text), so no invisible mark and no lone combining mark
// reaches a prompt.
class PdfDocumentReader {
public:
    // Most pages read. Poppler's text of a page costs time in proportion to the whole
    // document's size, so reading grows with the square of the page count; this keeps a
    // document within a few seconds, and lets through any lesson of normal pages within the
    // lesson text's bound.
    static constexpr int max_pages = 2'000;

    // The text of a PDF file on device, which is read as poppler needs it. Throws
    // std::runtime_error when the device fails, the document is damaged or encrypted, a page
    // cannot be read, or it has more than max_pages pages or more text than LessonTextLimit
    // allows.
    static QString read(QIODevice& device);

    // Page text as the lesson takes it: without bidirectional formatting characters, without the
    // spaces that pad poppler's columns (one space between words, none around a line), without
    // combining marks that lost their letter (after a space or at a line's start), in NFC.
    static QString lesson_page_text(const QString& page_text);
};
