#include "DocumentXml.h"

#include <stdexcept>

QXmlStreamReader::TokenType DocumentXml::next(QXmlStreamReader& xml, const QString& what) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::DTD)
        throw std::runtime_error(what.toStdString() +
                                 " has a DTD or entity declarations, which are not allowed");
    if (xml.hasError())
        throw std::runtime_error(what.toStdString() +
                                 " is damaged: " + xml.errorString().toStdString() + " at line " +
                                 std::to_string(xml.lineNumber()));
    return token;
}

void DocumentXml::skip_element(QXmlStreamReader& xml, const QString& what) {
    for (int depth = 1; depth > 0;) {
        const QXmlStreamReader::TokenType token = next(xml, what);
        if (token == QXmlStreamReader::StartElement)
            ++depth;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
        else if (token == QXmlStreamReader::EndDocument)
            return;
    }
}
