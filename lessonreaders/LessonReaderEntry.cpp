#include "LessonReaderEntry.h"

#include "OpenDocumentReader.h"
#include "PdfDocumentReader.h"
#include "WordDocumentReader.h"

#include <exception>

namespace {

// No exception crosses into the loading library.
bool run_lesson_reader(QString (*reader)(QIODevice&), QIODevice* device, QString* text,
                       QString* error) {
    try {
        *text = reader(*device);
        return true;
    } catch (const std::exception& failure) {
        *error = QString::fromUtf8(failure.what());
        return false;
    }
}

} // namespace

bool quorvane_read_docx_text(QIODevice* device, QString* text, QString* error) {
    return run_lesson_reader(&WordDocumentReader::read, device, text, error);
}

bool quorvane_read_odt_text(QIODevice* device, QString* text, QString* error) {
    return run_lesson_reader(&OpenDocumentReader::read, device, text, error);
}

bool quorvane_read_pdf_text(QIODevice* device, QString* text, QString* error) {
    return run_lesson_reader(&PdfDocumentReader::read, device, text, error);
}
