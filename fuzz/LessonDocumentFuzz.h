#pragma once

// Arbitrary bytes as a lesson document through one reader's entry point: text or a clear
// failure, in bounded time and memory. Either the bytes are the whole document, or they are one
// member's XML inside an otherwise valid archive, so that the fuzzer reaches the XML walk
// instead of stopping at the archive checks.

#include "LessonReaderEntry.h"
#include "ZipArchive.h"

#include <QBuffer>
#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

inline int fuzz_lesson_document(LessonDocumentEntry entry, const uint8_t* data, size_t size) {
    QBuffer device;
    device.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    device.open(QIODevice::ReadOnly);
    QString text;
    QString error;
    if (!entry(&device, &text, &error) && error.isEmpty())
        std::abort();
    return 0;
}

inline int fuzz_lesson_member(LessonDocumentEntry entry, const QString& member, const uint8_t* data,
                              size_t size) {
    const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray archive =
        ZipArchive::write({{member, xml}}, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    return fuzz_lesson_document(entry, reinterpret_cast<const uint8_t*>(archive.constData()),
                                size_t(archive.size()));
}
