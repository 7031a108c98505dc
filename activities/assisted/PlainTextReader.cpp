/*
 * Decodes bytes as strict UTF-8 and turns every line end into LF.
 */
#include "PlainTextReader.h"

#include "DeviceReader.h"

#include <QStringDecoder>

#include <stdexcept>

namespace {

// CR LF and a lone CR become LF, in one pass over the text.
void normalize_line_ends(QString& text) {
    // The early return skips text.data(), which would detach a shared string for nothing.
    if (!text.contains(u'\r'))
        return;
    QChar* characters = text.data();
    const qsizetype size = text.size();
    qsizetype kept = 0;
    // Compacts in place: kept never passes at, so each write lands on a character already read;
    // "a\r\nb\rc" (6 characters) becomes "a\nb\nc" (5).
    for (qsizetype at = 0; at < size; ++at) {
        if (characters[at] != u'\r') {
            characters[kept++] = characters[at];
            continue;
        }
        characters[kept++] = u'\n';
        if (at + 1 < size && characters[at + 1] == u'\n')
            ++at;
    }
    text.truncate(kept);
}

} // namespace

QString PlainTextReader::decode(const QByteArray& bytes) {
    // ConvertInitialBom keeps a leading byte-order mark as a character instead of skipping it;
    // Stateless keeps no state for a later call, so a sequence cut off at the end counts as
    // invalid.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                       QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw std::runtime_error("The file is not valid UTF-8 text");
    normalize_line_ends(text);
    return text;
}

QString PlainTextReader::read(QIODevice& device) {
    return decode(DeviceReader::read_all(device));
}
