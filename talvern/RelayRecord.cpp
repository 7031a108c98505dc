/*
 * Frames relay records as one kind byte, a four-byte length in host order and the payload. It
 * parses them back from a buffer that accumulates input, consuming only whole records. An End
 * record's payload is a QDataStream holding the status (-1 for none), the error code and two texts
 * cut at 4096 characters.
 */
#include "RelayRecord.h"

#include <QDataStream>
#include <QIODevice>

#include <cstring>
#include <stdexcept>

namespace {

constexpr qsizetype length_bytes = sizeof(quint32);
// Error texts are Qt's own, with an address, a server's reason phrase or its certificate's names:
// kept whole up to this.
constexpr qsizetype max_text_characters = 4096;

bool is_kind(char kind) {
    using Kind = RelayRecord::Kind;
    for (const Kind known : {Kind::Headers, Kind::TooLarge, Kind::Body, Kind::End})
        if (kind == char(known))
            return true;
    return false;
}

} // namespace

QByteArray RelayRecord::framed() const {
    const quint32 length = quint32(payload.size());
    QByteArray bytes(1, char(kind));
    bytes.append(reinterpret_cast<const char*>(&length), length_bytes);
    return bytes + payload;
}

std::optional<RelayRecord> RelayRecord::take_from(QByteArray& bytes) {
    if (bytes.size() < 1 + length_bytes)
        return std::nullopt;
    quint32 length = 0;
    std::memcpy(&length, bytes.constData() + 1, length_bytes);
    // Kind and length are checked as soon as the five header bytes are in, before waiting for the
    // payload. A huge declared length therefore fails at once instead of making the caller buffer
    // up to it.
    if (!is_kind(bytes.at(0)) || length > max_payload_bytes)
        throw std::runtime_error("The https request program wrote a record it never writes");
    // For example, a Body record with length 10 needs 15 bytes. With only 12 buffered, nothing is
    // taken and bytes is left unchanged.
    if (bytes.size() < 1 + length_bytes + qsizetype(length))
        return std::nullopt;
    RelayRecord record{Kind(bytes.at(0)), bytes.mid(1 + length_bytes, length)};
    // Only the consumed record is removed, so bytes of the next record stay at the front for the
    // next call.
    bytes.remove(0, 1 + length_bytes + length);
    return record;
}

RelayRecord RelayRecord::end(const Ending& ending) {
    QByteArray payload;
    QDataStream(&payload, QIODevice::WriteOnly)
        << qint32(ending.status.value_or(-1)) << qint32(ending.error)
        << ending.text.left(max_text_characters) << ending.tls_failure.left(max_text_characters);
    return {Kind::End, payload};
}

RelayRecord::Ending RelayRecord::ending() const {
    QDataStream in(payload);
    qint32 status = -1;
    qint32 error = 0;
    QString text;
    QString tls_failure;
    in >> status >> error >> text >> tls_failure;
    // A negative status, which end writes for a missing one, reads back as no status.
    return {status < 0 ? std::nullopt : std::optional<int>(status), error, text, tls_failure};
}
