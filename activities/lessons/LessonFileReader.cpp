#include "LessonFileReader.h"

#include "DeviceReader.h"
#include "DocumentReaderLibrary.h"
#include "LessonReaderChild.h"
#include "PlainTextReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <array>
#include <exception>
#include <stdexcept>

namespace {

Q_LOGGING_CATEGORY(lesson_log, "quorvane.lesson", QtInfoMsg)

struct LessonDocumentFormat {
    const char* extension;
    const char* symbol;
    const char* reader_name;
};

const std::array<LessonDocumentFormat, 3> lesson_document_formats{{
    {".docx", read_docx_symbol, "Word document reader"},
    {".odt", read_odt_symbol, "OpenDocument reader"},
    {".pdf", read_pdf_symbol, "PDF reader"},
}};

// From the last dot of the file name on, lower-cased; dots that only lead the name do not count.
QString lesson_extension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    qsizetype first = 0;
    while (first < name.size() && name[first] == u'.')
        ++first;
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > first ? name.mid(dot).toLower() : QString();
}

const LessonDocumentFormat* lesson_document_format(const QString& extension) {
    for (const LessonDocumentFormat& format : lesson_document_formats)
        if (extension == QLatin1String(format.extension))
            return &format;
    return nullptr;
}

LessonReading lesson_unsupported_format(const QString& extension) {
    return LessonReading::of_problem(
        UserDialogs::Icon::Warning, QStringLiteral("Warning"),
        QStringLiteral("Unsupported file format: ") + extension +
            QStringLiteral(". Please use .txt, .docx, .odt, or .pdf files."));
}

// file names the module, or the lesson reader program, that is missing.
LessonReading lesson_missing_reader(const LessonDocumentFormat& format, const char* file) {
    return LessonReading::of_problem(
        UserDialogs::Icon::Critical, QStringLiteral("Error"),
        QStringLiteral("The %1 library (%2) is not installed. Please install it to read %3 files.")
            .arg(QString::fromUtf8(format.reader_name), QString::fromUtf8(file),
                 QString::fromUtf8(format.extension)));
}

// A PDF that cannot be read is shown in an "Error" box of its own, "Failed to read PDF file: "
// and the reason; every other format's failure is left to the caller's generic text.
LessonReading lesson_unreadable(const QString& extension, const std::exception& failure) {
    const QString reason = QString::fromUtf8(failure.what());
    if (extension != QLatin1String(".pdf"))
        return LessonReading::of_failure(reason);
    return LessonReading::of_problem(UserDialogs::Icon::Critical, QStringLiteral("Error"),
                                     QStringLiteral("Failed to read PDF file: ") + reason);
}

QString lesson_plain_text(const QString& path) {
    QFile file(path);
    DeviceReader::open_regular_file(file);
    return PlainTextReader::read(file);
}

// A document read in this process, by the entry point of a test.
QString read_document_here(LessonDocumentEntry entry, QFile& file) {
    QString text;
    QString error;
    if (!entry(&file, &text, &error))
        throw std::runtime_error(error.toStdString());
    return text;
}

// Blank space and byte-order marks alone are no lesson.
bool lesson_has_readable_text(const QString& text) {
    for (const QChar character : text)
        if (!character.isSpace() && character != QChar::ByteOrderMark)
            return true;
    return false;
}

LessonReading lesson_checked_text(QString text) {
    if (!lesson_has_readable_text(text))
        return LessonReading::of_problem(
            UserDialogs::Icon::Warning, QStringLiteral("Warning"),
            QStringLiteral("The lesson file contains no readable text."));
    return LessonReading::of_text(std::move(text));
}

// The file is opened here and handed to the lesson reader program as it is, so that the child
// reads the very file that was checked.
LessonReading lesson_document(const QString& path, const LessonDocumentFormat& format,
                              const LessonReadingStop* stop) {
    QFile file(path);
    DeviceReader::open_regular_file(file);
    DeviceReader::check_size(file);
    if (const LessonDocumentEntry entry = DocumentReaderLibrary::entry_for_tests())
        return lesson_checked_text(read_document_here(entry, file));
    const QString program = DocumentReaderLibrary::program_path();
    if (!QFileInfo(program).isExecutable())
        return lesson_missing_reader(format, lesson_reader_program_file_name);
    LessonReaderChild::Outcome outcome =
        LessonReaderChild::read(program, file.handle(), format.symbol, stop);
    if (outcome.kind == lesson_outcome_no_module) {
        qCWarning(lesson_log) << outcome.text;
        return lesson_missing_reader(format, lesson_reader_module_file(format.symbol));
    }
    if (outcome.kind == lesson_outcome_failure)
        throw std::runtime_error(outcome.text.toStdString());
    return lesson_checked_text(std::move(outcome.text));
}

LessonReading lesson_read_by_extension(const QString& path, const QString& extension,
                                       const LessonReadingStop* stop) {
    if (extension == QLatin1String(".txt"))
        return lesson_checked_text(lesson_plain_text(path));
    const LessonDocumentFormat* format = lesson_document_format(extension);
    if (!format)
        return lesson_unsupported_format(extension);
    return lesson_document(path, *format, stop);
}

} // namespace

LessonReading LessonFileReader::read(const QString& path, const LessonReadingStop* stop) {
    const QString extension = lesson_extension(path);
    QElapsedTimer timer;
    timer.start();
    try {
        LessonReading reading = lesson_read_by_extension(path, extension, stop);
        if (const QString* text = reading.text())
            qCDebug(lesson_log) << "read" << text->size() << "characters in" << timer.elapsed()
                                << "ms";
        return reading;
    } catch (const std::exception& failure) {
        qCInfo(lesson_log) << "lesson not read after" << timer.elapsed() << "ms:" << failure.what();
        return lesson_unreadable(extension, failure);
    }
}
