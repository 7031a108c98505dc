/*
 * Reads a lesson file into text, choosing the reader by the file's extension. A .txt file is
 * decoded directly. .docx, .odt and .pdf files go through a reader entry looked up in a loadable
 * library. An unsupported extension or a missing library shows a dialog and returns an empty
 * string. A PDF read failure is shown in a dialog, while failures for the other formats propagate
 * as exceptions.
 */
#include "LessonFileReader.h"

#include "DeviceReader.h"
#include "DocumentReaderLibrary.h"
#include "PlainTextReader.h"
#include "UserDialogs.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <stdexcept>

namespace {

// Ties an extension to the library symbol of its reader and the name shown when that reader is
// missing.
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
    // "notes.TXT" gives ".txt". ".bashrc" gives first 1 and dot 0, so it has no extension.
    // "a.tar.gz" gives ".gz".
    return dot > first ? name.mid(dot).toLower() : QString();
}

const LessonDocumentFormat* lesson_document_format(const QString& extension) {
    // The comparison is exact, so it relies on the lower-casing done in lesson_extension.
    for (const LessonDocumentFormat& format : lesson_document_formats)
        if (extension == QLatin1String(format.extension))
            return &format;
    return nullptr;
}

QString missing_reader_text(const LessonDocumentFormat& format) {
    return QStringLiteral(
               "The %1 library (%2) is not installed. Please install it to read %3 files.")
        .arg(QString::fromUtf8(format.reader_name),
             QString::fromUtf8(DocumentReaderLibrary::module_file(format.symbol)),
             QString::fromUtf8(format.extension));
}

QString read_lesson_document(LessonDocumentEntry entry, const QString& path) {
    QFile file(path);
    // Failure to open throws with the path and the file's error text.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot open " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    QString text;
    QString error;
    // The reader reports failure through its return value, and its error text becomes the
    // exception.
    if (!entry(&file, &text, &error))
        throw std::runtime_error(error.toStdString());
    return text;
}

} // namespace

QString LessonFileReader::read(const QString& path, QWidget* parent) {
    const QString extension = lesson_extension(path);
    if (extension == QLatin1String(".txt"))
        return PlainTextReader::decode(DeviceReader::read_file(path));
    const LessonDocumentFormat* format = lesson_document_format(extension);
    // A name without an extension lands here too, with an empty extension in the message.
    if (!format) {
        UserDialogs::warning(parent, QStringLiteral("Warning"),
                             QStringLiteral("Unsupported file format: ") + extension +
                                 QStringLiteral(". Please use .txt, .docx, .odt, or .pdf files."));
        return {};
    }
    const LessonDocumentEntry entry = DocumentReaderLibrary::entry(format->symbol);
    // A null entry means the reader library or its symbol is unavailable.
    if (!entry) {
        UserDialogs::critical(parent, QStringLiteral("Error"), missing_reader_text(*format));
        return {};
    }
    // Errors from non-PDF readers reach the caller as std::runtime_error.
    if (extension != QLatin1String(".pdf"))
        return read_lesson_document(entry, path);
    // Only a PDF failure is caught, shown, and turned into an empty result.
    try {
        return read_lesson_document(entry, path);
    } catch (const std::runtime_error& failure) {
        UserDialogs::critical(parent, QStringLiteral("Error"),
                              QStringLiteral("Failed to read PDF file: ") +
                                  QString::fromStdString(failure.what()));
        return {};
    }
}
