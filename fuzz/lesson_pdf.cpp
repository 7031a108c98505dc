// Arbitrary bytes as a .pdf lesson.

#include "LessonDocumentFuzz.h"

#include <poppler-qt6.h>

#include <memory>

namespace {

// Poppler builds its global tables with the first open document and drops them with the last;
// one document kept open for the whole run spares rebuilding them for every input.
void keep_poppler_tables() {
    static const QByteArray empty_pdf("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                                      "2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\n"
                                      "trailer<</Root 1 0 R>>\n%%EOF\n");
    static const std::unique_ptr<Poppler::Document> kept =
        Poppler::Document::loadFromData(empty_pdf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    keep_poppler_tables();
    return fuzz_lesson_document(&quorvane_read_pdf_text, data, size);
}
