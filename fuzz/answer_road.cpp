// Arbitrary model text through the answer cleaning: it must never fail or grow the text.

#include "AnswerCleaner.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString answer =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (AnswerCleaner::strip_fences(answer).size() > answer.size())
        std::abort();
    return 0;
}
