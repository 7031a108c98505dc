#include "DocumentXml.h"

#include "DeviceReader.h"
#include "ZipArchive.h"

#include <stdexcept>

QByteArray DocumentXml::archive_member(QIODevice& device, const QString& name,
                                       const QString& kind) {
    const QByteArray archive = DeviceReader::read_all(device);
    try {
        return ZipArchive::entry_data(archive, name);
    } catch (const std::runtime_error& failure) {
        throw std::runtime_error("Not a readable " + kind.toStdString() + ": " + failure.what());
    }
}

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
