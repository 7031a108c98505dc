#pragma once

#include <QString>
#include <QXmlStreamReader>

// What the Word and OpenDocument readers share about walking a document's XML.
class DocumentXml {
public:
    // The next token of xml. Throws std::runtime_error on a DTD (so no entity is ever declared,
    // let alone expanded) and when the XML is not well-formed, naming what was read.
    static QXmlStreamReader::TokenType next(QXmlStreamReader& xml, const QString& what);

    // Skips the rest of the current element, with the checks of next.
    static void skip_element(QXmlStreamReader& xml, const QString& what);
};
