#include "PdfDocumentReader.h"

#include "BidirectionalControls.h"
#include "BoundedLessonText.h"
#include "DeviceReader.h"
#include "WatchedDevice.h"

#include <QBuffer>

#include <QLocale>
#include <QVariant>

#include <poppler-qt6.h>

#include <memory>
#include <stdexcept>

namespace {

// Poppler prints what it finds wrong with a file; the reader reports failures itself.
void quiet_poppler_message(const QString&, const QVariant&) {}

void silence_poppler() {
    static const bool silenced = [] {
        Poppler::setDebugErrorFunction(&quiet_poppler_message, QVariant());
        return true;
    }();
    (void)silenced;
}

// Poppler lays a page out in columns and pads them with spaces; the lesson needs one space
// between words and none around a line.
bool is_layout_space(const QString& text, QChar character) {
    return character == u' ' && (text.isEmpty() || text.back() == u' ' || text.back() == u'\n');
}

void drop_trailing_spaces(QString& text) {
    while (text.endsWith(u' '))
        text.chop(1);
}

// A combining mark drawn apart from its letter lands after a space or on a line of its own.
bool is_lone_mark(const QString& text, QChar character) {
    const QChar::Category category = character.category();
    const bool is_mark = category == QChar::Mark_NonSpacing ||
                         category == QChar::Mark_SpacingCombining ||
                         category == QChar::Mark_Enclosing;
    return is_mark && (text.isEmpty() || text.back().isSpace());
}

std::runtime_error too_many_pages() {
    return std::runtime_error(
        QStringLiteral("The lesson is too long: the PDF document has more than %1 pages. Please "
                       "use a shorter lesson.")
            .arg(QLocale(QLocale::English).toString(PdfDocumentReader::max_pages))
            .toStdString());
}

// Every read of the device is checked after poppler: it takes a failed read for damage or for
// the end of the data, and would report the one or read fewer pages.
QString page_text(Poppler::Document& document, int index, const WatchedDevice& device) {
    const std::unique_ptr<Poppler::Page> page = document.page(index);
    const QString text = page ? page->text(QRectF()) : QString();
    device.check();
    if (!page)
        throw std::runtime_error("Cannot read page " + std::to_string(index + 1) +
                                 " of the PDF document");
    return PdfDocumentReader::lesson_page_text(text);
}

QString document_text(WatchedDevice& device) {
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(&device);
    // Counting the pages reads the page tree.
    const int pages = document && !document->isLocked() ? document->numPages() : 0;
    device.check();
    if (!document)
        throw std::runtime_error("The file is not a PDF document or is damaged");
    if (document->isLocked())
        throw std::runtime_error("The PDF document is encrypted");
    if (pages > PdfDocumentReader::max_pages)
        throw too_many_pages();
    BoundedLessonText text;
    for (int index = 0; index < pages; ++index) {
        text.begin_piece(u'\n');
        text.append(page_text(*document, index, device));
    }
    return text.take();
}

} // namespace

QString PdfDocumentReader::read(QIODevice& device) {
    silence_poppler();
    // Poppler reads a file as it needs it, but only from a device that can seek.
    if (device.isSequential()) {
        QBuffer whole;
        whole.setData(DeviceReader::read_all(device));
        whole.open(QIODevice::ReadOnly);
        return read(whole);
    }
    WatchedDevice watched(device);
    return document_text(watched);
}

QString PdfDocumentReader::lesson_page_text(const QString& page_text) {
    QString text;
    text.reserve(page_text.size());
    for (const QChar character : page_text) {
        // Poppler writes direction controls around right-to-left runs.
        if (BidirectionalControls::contains(character) || is_layout_space(text, character) ||
            is_lone_mark(text, character))
            continue;
        if (character == u'\n')
            drop_trailing_spaces(text);
        text += character;
    }
    drop_trailing_spaces(text);
    return text.normalized(QString::NormalizationForm_C);
}
