#pragma once

// Arbitrary bytes as a lesson document through one reader's entry point: text or a clear
// failure, in bounded time and memory.

#include "LessonReaderEntry.h"

#include <QBuffer>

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
