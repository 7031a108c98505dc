// Arbitrary bytes as a .pdf lesson.

#include "LessonDocumentFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_lesson_document(&quorvane_read_pdf_text, data, size);
}
