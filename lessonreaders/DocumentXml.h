#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QXmlStreamReader>

// What the Word and OpenDocument readers share about walking a document's XML.
class DocumentXml {
public:
    // The next token of xml. Throws std::runtime_error on a DTD (so no entity is ever declared,
    // let alone expanded) and when the XML is not well-formed, naming what was read.
    static QXmlStreamReader::TokenType next(QXmlStreamReader& xml, const QString& what);

    // The XML of the member called name in the archive that device holds, within the archive
    // limits. Throws std::runtime_error when the device fails or the archive is damaged, naming
    // the document kind.
    static QByteArray archive_member(QIODevice& device, const QString& name, const QString& kind);

    // Skips the rest of the current element, with the checks of next.
    static void skip_element(QXmlStreamReader& xml, const QString& what);
};
