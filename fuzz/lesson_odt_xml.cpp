// Arbitrary bytes as the content.xml of an .odt lesson.

#include "LessonDocumentFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_lesson_member(&quorvane_read_odt_text, QStringLiteral("content.xml"), data, size);
}
