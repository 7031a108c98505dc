// Arbitrary bytes as the word/document.xml of a .docx lesson.

#include "LessonDocumentFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_lesson_member(&quorvane_read_docx_text, QStringLiteral("word/document.xml"), data,
                              size);
}
