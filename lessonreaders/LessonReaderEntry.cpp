/*
 * These entry points run the Word or OpenDocument reader through run_lesson_reader. Each returns
 * true with the text, or false with an error text.
 */
#include "LessonReaderEntry.h"

#include "LessonReaderGuard.h"
#include "OpenDocumentReader.h"
#include "WordDocumentReader.h"

bool quorvane_read_docx_text(QIODevice* device, QString* text, QString* error) {
    return run_lesson_reader(&WordDocumentReader::read, device, text, error);
}

bool quorvane_read_odt_text(QIODevice* device, QString* text, QString* error) {
    return run_lesson_reader(&OpenDocumentReader::read, device, text, error);
}
