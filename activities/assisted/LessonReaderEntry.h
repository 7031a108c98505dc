#pragma once

#include <QIODevice>
#include <QString>

// The entry points through which the activities library calls the document readers after
// loading their modules at run time: the Word and OpenDocument readers in one, the PDF reader in
// another, so that the PDF library is loaded only when a PDF is read.
//
// Each reads the whole document from device and returns true with its lesson text in *text, or
// false with the reason in *error. None throws.
extern "C" {
typedef bool (*LessonDocumentEntry)(QIODevice* device, QString* text, QString* error);

bool quorvane_read_docx_text(QIODevice* device, QString* text, QString* error);
bool quorvane_read_odt_text(QIODevice* device, QString* text, QString* error);
bool quorvane_read_pdf_text(QIODevice* device, QString* text, QString* error);
}

inline constexpr const char* read_docx_symbol = "quorvane_read_docx_text";
inline constexpr const char* read_odt_symbol = "quorvane_read_odt_text";
inline constexpr const char* read_pdf_symbol = "quorvane_read_pdf_text";

// File names of the modules, in the activities library's own folder.
inline constexpr const char* lesson_readers_file_name = "liblessonreaders.so";
inline constexpr const char* pdf_reader_file_name = "liblessonpdfreader.so";
