#pragma once

#include <QIODevice>
#include <QString>

#include <cstring>

// The entry points of the document readers, and how the activities library runs them: in the
// lesson reader program, a process of its own that loads the readers' modules from its own
// folder, so that the program can bound its processor time and memory and end it at any moment.
// The Word and OpenDocument readers live in one module, the PDF reader in another.
//
// Each entry point reads the whole document from device and returns true with its lesson text in
// *text, or false with the reason in *error. None throws.
extern "C" {
typedef bool (*LessonDocumentEntry)(QIODevice* device, QString* text, QString* error);

bool quorvane_read_docx_text(QIODevice* device, QString* text, QString* error);
bool quorvane_read_odt_text(QIODevice* device, QString* text, QString* error);
bool quorvane_read_pdf_text(QIODevice* device, QString* text, QString* error);
}

inline constexpr const char* read_docx_symbol = "quorvane_read_docx_text";
inline constexpr const char* read_odt_symbol = "quorvane_read_odt_text";
inline constexpr const char* read_pdf_symbol = "quorvane_read_pdf_text";

// File names of the modules and of the lesson reader program, all in the activities library's
// own folder.
inline constexpr const char* lesson_readers_file_name = "liblessonreaders.so";
inline constexpr const char* pdf_reader_file_name = "liblessonpdfreader.so";
inline constexpr const char* lesson_reader_program_file_name = "quorvane-lesson-reader";

// File name of the module that holds the entry point symbol, or null for no entry point.
inline const char* lesson_reader_module_file(const char* symbol) {
    if (std::strcmp(symbol, read_pdf_symbol) == 0)
        return pdf_reader_file_name;
    const bool in_readers =
        std::strcmp(symbol, read_docx_symbol) == 0 || std::strcmp(symbol, read_odt_symbol) == 0;
    return in_readers ? lesson_readers_file_name : nullptr;
}

// The lesson reader program is run as
//     quorvane-lesson-reader SYMBOL CPU_SECONDS ADDRESS_SPACE_BYTES
// with the document open on its standard input. It holds itself to the limits given (an address
// space of 0 is left unlimited) and writes to its standard output one outcome byte followed by a
// text in UTF-16 of the machine's byte order, then ends with status 0.
inline constexpr char lesson_outcome_text = 'T';      // the lesson text
inline constexpr char lesson_outcome_failure = 'F';   // the reader's reason for failing
inline constexpr char lesson_outcome_no_module = 'M'; // the module or its entry point is missing
// Its status when its memory ran out where it could not say so itself.
inline constexpr int lesson_reader_out_of_memory_status = 3;

// What a reading that broke a limit or died says.
inline const QString lesson_reader_too_long_text =
    QStringLiteral("Cannot read the file: reading it took too long.");
inline const QString lesson_reader_out_of_memory_text =
    QStringLiteral("Cannot read the file: reading it needed too much memory.");
inline const QString lesson_reader_died_text =
    QStringLiteral("Cannot read the file: the reader stopped unexpectedly.");
