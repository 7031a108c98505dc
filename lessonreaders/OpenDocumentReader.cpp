#include "OpenDocumentReader.h"

#include "DocumentXml.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

const QString open_document_what = QStringLiteral("The OpenDocument file");
const QString odf_text_namespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString odf_office_namespace =
    QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");

// Collects the paragraphs; text goes to the innermost open one.
class OdfParagraphs {
public:
    void open() {
        paragraphs_.append(QString());
        open_.push_back(paragraphs_.size() - 1);
    }
    void close() {
        if (!open_.empty())
            open_.pop_back();
    }
    void append(QStringView text, qsizetype repeat = 1) {
        if (open_.empty())
            return;
        length_ += text.size() * repeat;
        if (length_ > OpenDocumentReader::max_text_characters)
            throw std::runtime_error(
                open_document_what.toStdString() + " is damaged: its text is longer than " +
                std::to_string(OpenDocumentReader::max_text_characters) + " characters");
        paragraphs_[open_.back()] +=
            repeat == 1 ? text.toString() : text.toString().repeated(repeat);
    }
    QString joined() const { return paragraphs_.join(u'\n'); }

private:
    QStringList paragraphs_;
    std::vector<qsizetype> open_;
    qsizetype length_ = 0;
};

qsizetype odf_space_count(const QXmlStreamReader& xml) {
    bool valid = false;
    const qlonglong count =
        xml.attributes().value(odf_text_namespace, QStringLiteral("c")).toLongLong(&valid);
    return valid && count > 0
               ? qsizetype(std::min<qlonglong>(count, OpenDocumentReader::max_text_characters + 1))
               : 1;
}

// Comments and tracked deletions hold paragraphs that are not part of the text as shown.
bool is_hidden_odf_subtree(const QXmlStreamReader& xml) {
    return (xml.namespaceUri() == odf_office_namespace && xml.name() == u"annotation") ||
           (xml.namespaceUri() == odf_text_namespace && xml.name() == u"tracked-changes");
}

void odf_start_element(QXmlStreamReader& xml, OdfParagraphs& paragraphs) {
    if (is_hidden_odf_subtree(xml)) {
        DocumentXml::skip_element(xml, open_document_what);
        return;
    }
    if (xml.namespaceUri() != odf_text_namespace)
        return;
    const QStringView name = xml.name();
    if (name == u"p")
        paragraphs.open();
    else if (name == u"s")
        paragraphs.append(u" ", odf_space_count(xml));
    else if (name == u"tab")
        paragraphs.append(u"\t");
    else if (name == u"line-break")
        paragraphs.append(u"\n");
}

} // namespace

QString OpenDocumentReader::read(QIODevice& device) {
    return paragraph_text(DocumentXml::archive_member(device, QStringLiteral("content.xml"),
                                                      QStringLiteral("OpenDocument file")));
}

QString OpenDocumentReader::paragraph_text(const QByteArray& content_xml) {
    QXmlStreamReader xml(content_xml);
    OdfParagraphs paragraphs;
    while (!xml.atEnd()) {
        switch (DocumentXml::next(xml, open_document_what)) {
        case QXmlStreamReader::StartElement:
            odf_start_element(xml, paragraphs);
            break;
        case QXmlStreamReader::EndElement:
            if (xml.namespaceUri() == odf_text_namespace && xml.name() == u"p")
                paragraphs.close();
            break;
        case QXmlStreamReader::Characters:
            paragraphs.append(xml.text());
            break;
        default:
            break;
        }
    }
    return paragraphs.joined();
}
