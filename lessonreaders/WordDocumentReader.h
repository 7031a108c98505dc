#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Lesson text of a Word document: the paragraphs directly in the body of word/document.xml (not
// those in tables, headers, footers or text boxes), in order, joined with "\n". Inside a
// paragraph, runs are read as Word shows them: tabs as "\t", breaks as "\n", deleted text left
// out.
class WordDocumentReader {
public:
    // Throws std::runtime_error when the device fails, or the document is damaged, too large,
    // declares a DTD or holds more text than LessonTextLimit allows.
    static QString read(QIODevice& device);
    // The same for the XML of word/document.xml.
    static QString body_text(const QByteArray& document_xml);
};
