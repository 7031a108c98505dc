#include "PlainTextReader.h"

#include "DeviceReader.h"

#include <QStringDecoder>

#include <stdexcept>

QString PlainTextReader::decode(const QByteArray& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                       QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw std::runtime_error("The file is not valid UTF-8 text");
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString PlainTextReader::read(QIODevice& device) {
    return decode(DeviceReader::read_all(device));
}
