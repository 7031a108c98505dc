// Arbitrary bytes as a .odt lesson.

#include "LessonDocumentFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_lesson_document(&quorvane_read_odt_text, data, size);
}
