// Arbitrary bytes as a template package, read as the exporter reads one (its content.json
// skipped) and written back: entries within the limits or a clear failure.

#include "ZipArchive.h"

#include <QByteArray>
#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const auto entries = ZipArchive::read_bytes(bytes, QStringLiteral("content/content.json"));
        qint64 expanded = 0;
        for (const ZipArchive::Entry& entry : entries)
            expanded += entry.data.size();
        if (expanded > ZipArchive::max_expanded_bytes)
            std::abort();
        ZipArchive::write(entries, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
