#include "LessonReaderEntry.h"

#include "LessonReaderGuard.h"
#include "PdfDocumentReader.h"

// Runs the PDF reader; a failure comes back as false with an error text.
bool quorvane_read_pdf_text(QIODevice* device, QString* text, QString* error) {
    return run_lesson_reader(&PdfDocumentReader::read, device, text, error);
}
