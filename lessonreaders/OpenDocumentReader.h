#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Lesson text of an OpenDocument text file: the plain text of every paragraph element (text:p)
// of content.xml in document order, empty ones included, joined with "\n". Headings are not
// paragraph elements. text:s, text:tab and text:line-break become spaces, "\t" and "\n";
// comments and tracked deletions are left out.
class OpenDocumentReader {
public:
    // Throws std::runtime_error when the device fails, or the document is damaged, too large,
    // declares a DTD or holds more text than LessonTextLimit allows (text:s can make a small
    // file expand far past its size).
    static QString read(QIODevice& device);
    // The same for the XML of content.xml.
    static QString paragraph_text(const QByteArray& content_xml);
};
