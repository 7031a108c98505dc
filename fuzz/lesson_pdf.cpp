// Arbitrary bytes as a .pdf lesson: text or a clear failure, in bounded time and memory.

#include "LessonReaderEntry.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QBuffer device;
    device.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    device.open(QIODevice::ReadOnly);
    QString text;
    QString error;
    if (!quorvane_read_pdf_text(&device, &text, &error) && error.isEmpty())
        std::abort();
    return 0;
}
