#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

#include <zlib.h>

// A ZIP archive of one deflated member of hundreds of megabytes, made without ever holding the
// member: its middle part is deflated once, on its own, and the deflated form repeated. Tests
// that need a huge member cost what a megabyte costs.
namespace repeated_archive {

// Deflates data into a raw deflate stream at a full flush (or at its end when last), so that
// what follows refers to nothing before it.
inline QByteArray deflated_part(z_stream& stream, const QByteArray& data, bool last) {
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + 64, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
    if (status != (last ? Z_STREAM_END : Z_OK) || stream.avail_in != 0)
        throw std::runtime_error("cannot deflate a test archive's member");
    out.truncate(out.size() - qsizetype(stream.avail_out));
    return out;
}

inline void append_little_endian(QByteArray& bytes, int size, quint64 value) {
    for (int index = 0; index < size; ++index)
        bytes += char((value >> (8 * index)) & 0xff);
}

// The member name holding head, then middle repeated times, then tail, deflated; under 4 GB.
inline QByteArray archive(const QString& name, const QByteArray& head, const QByteArray& middle,
                          qsizetype times, const QByteArray& tail) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("cannot deflate a test archive's member");
    const QByteArray deflated_head = deflated_part(stream, head, false);
    const QByteArray deflated_middle = deflated_part(stream, middle, false);
    const QByteArray deflated_tail = deflated_part(stream, tail, true);
    deflateEnd(&stream);
    const QByteArray deflated = deflated_head + deflated_middle.repeated(times) + deflated_tail;

    const auto crc_of = [](const QByteArray& data) {
        return crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
    };
    uLong crc = crc_of(head);
    const uLong middle_crc = crc_of(middle);
    for (qsizetype time = 0; time < times; ++time)
        crc = crc32_combine(crc, middle_crc, z_off_t(middle.size()));
    crc = crc32_combine(crc, crc_of(tail), z_off_t(tail.size()));
    const quint64 size = quint64(head.size() + middle.size() * times + tail.size());

    const QByteArray file_name = name.toUtf8();
    // Version 2.0, no flags, deflated, 2001-02-03 04:05:06, CRC, both sizes, name length.
    const auto common_fields = [&](QByteArray& record) {
        append_little_endian(record, 2, 20);
        append_little_endian(record, 2, 0);
        append_little_endian(record, 2, 8);
        append_little_endian(record, 2, (4 << 11) | (5 << 5) | 3);
        append_little_endian(record, 2, ((2001 - 1980) << 9) | (2 << 5) | 3);
        append_little_endian(record, 4, crc);
        append_little_endian(record, 4, quint64(deflated.size()));
        append_little_endian(record, 4, size);
        append_little_endian(record, 2, quint64(file_name.size()));
        append_little_endian(record, 2, 0);
    };
    QByteArray zip = "PK\x03\x04";
    common_fields(zip);
    zip += file_name + deflated;
    const qsizetype directory = zip.size();
    zip += "PK\x01\x02";
    append_little_endian(zip, 2, 20);
    common_fields(zip);
    append_little_endian(zip, 2, 0); // comment length
    append_little_endian(zip, 2, 0); // disk
    append_little_endian(zip, 2, 0); // internal attributes
    append_little_endian(zip, 4, 0); // external attributes
    append_little_endian(zip, 4, 0); // local header's offset
    zip += file_name;
    const qsizetype directory_size = zip.size() - directory;
    zip += QByteArray("PK\x05\x06\0\0\0\0", 8);
    append_little_endian(zip, 2, 1);
    append_little_endian(zip, 2, 1);
    append_little_endian(zip, 4, quint64(directory_size));
    append_little_endian(zip, 4, quint64(directory));
    append_little_endian(zip, 2, 0);
    return zip;
}

} // namespace repeated_archive
