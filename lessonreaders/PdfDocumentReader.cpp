#include "PdfDocumentReader.h"

#include "DeviceReader.h"

#include <QStringList>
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

} // namespace

QString PdfDocumentReader::read(QIODevice& device) {
    return page_text(DeviceReader::read_all(device));
}

QString PdfDocumentReader::page_text(const QByteArray& pdf) {
    silence_poppler();
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document)
        throw std::runtime_error("The file is not a PDF document or is damaged");
    if (document->isLocked())
        throw std::runtime_error("The PDF document is encrypted");
    QStringList pages;
    for (int index = 0; index < document->numPages(); ++index) {
        const std::unique_ptr<Poppler::Page> page = document->page(index);
        if (!page)
            throw std::runtime_error("Cannot read page " + std::to_string(index + 1) +
                                     " of the PDF document");
        pages.append(page->text(QRectF()));
    }
    return pages.join(u'\n');
}
