#pragma once

#include "LessonReaderEntry.h"

#include <QByteArray>
#include <QString>

// The XML members of small lesson documents, and the reader entry points by document kind, for
// the tests of the document readers.
namespace lesson_document_xml {

inline QByteArray word_xml(const QByteArray& body, const QByteArray& prolog = QByteArray()) {
    return prolog +
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><w:body>" +
           body + "</w:body></w:document>";
}

inline QByteArray odt_xml(const QByteArray& text, const QByteArray& prolog = QByteArray()) {
    return prolog +
           "<office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
           "<office:text>" +
           text + "</office:text></office:body></office:document-content>";
}

inline LessonDocumentEntry lesson_entry(const QString& kind) {
    if (kind == "docx")
        return &quorvane_read_docx_text;
    return kind == "odt" ? &quorvane_read_odt_text : &quorvane_read_pdf_text;
}

} // namespace lesson_document_xml
