// Arbitrary bytes as a .txt lesson: strict UTF-8 either gives text without a carriage return or
// fails with a message, never anything else.

#include "PlainTextReader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        if (PlainTextReader::decode(bytes).contains(u'\r'))
            std::abort();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
