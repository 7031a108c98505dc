#include "WordDocumentReader.h"

#include "DocumentXml.h"

#include <QStringList>

#include <stdexcept>

namespace {

const QString word_document_what = QStringLiteral("The Word document");
const QString word_main_namespace =
    QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString word_strict_namespace =
    QStringLiteral("http://purl.oclc.org/ooxml/wordprocessingml/main");
const QString markup_compatibility_namespace =
    QStringLiteral("http://schemas.openxmlformats.org/markup-compatibility/2006");

bool is_word_element(const QXmlStreamReader& xml) {
    const QStringView uri = xml.namespaceUri();
    return uri == word_main_namespace || uri == word_strict_namespace;
}

// Subtrees inside a paragraph whose text Word does not show in the paragraph's line: properties,
// deleted or moved-away text, text boxes, and the duplicate fallback of alternate content.
bool is_hidden_word_subtree(const QXmlStreamReader& xml) {
    if (xml.namespaceUri() == markup_compatibility_namespace)
        return xml.name() == u"Fallback";
    if (!is_word_element(xml))
        return false;
    const QStringView name = xml.name();
    return name == u"pPr" || name == u"rPr" || name == u"del" || name == u"moveFrom" ||
           name == u"txbxContent";
}

// What a character-like element of a run stands for, or null.
const char16_t* word_run_character(const QXmlStreamReader& xml) {
    if (!is_word_element(xml))
        return nullptr;
    const QStringView name = xml.name();
    if (name == u"tab" || name == u"ptab")
        return u"\t";
    if (name == u"br" || name == u"cr")
        return u"\n";
    if (name == u"noBreakHyphen")
        return u"-";
    return nullptr;
}

// The text of the paragraph whose start element xml is on; leaves xml on its end element.
QString word_paragraph_text(QXmlStreamReader& xml) {
    QString text;
    bool in_text = false;
    for (int depth = 1; depth > 0;) {
        switch (DocumentXml::next(xml, word_document_what)) {
        case QXmlStreamReader::StartElement:
            if (is_hidden_word_subtree(xml)) {
                DocumentXml::skip_element(xml, word_document_what);
                break;
            }
            ++depth;
            if (const char16_t* character = word_run_character(xml))
                text += QStringView(character);
            in_text = is_word_element(xml) && xml.name() == u"t";
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            in_text = false;
            break;
        case QXmlStreamReader::Characters:
            if (in_text)
                text += xml.text();
            break;
        case QXmlStreamReader::EndDocument:
            return text;
        default:
            break;
        }
    }
    return text;
}

} // namespace

QString WordDocumentReader::read(QIODevice& device) {
    return body_text(DocumentXml::archive_member(device, QStringLiteral("word/document.xml"),
                                                 QStringLiteral("Word document")));
}

QString WordDocumentReader::body_text(const QByteArray& document_xml) {
    QXmlStreamReader xml(document_xml);
    QStringList paragraphs;
    int depth = 0;
    bool in_body = false;
    while (!xml.atEnd()) {
        switch (DocumentXml::next(xml, word_document_what)) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 2 && is_word_element(xml) && xml.name() == u"body") {
                in_body = true;
            } else if (in_body && depth == 3 && is_word_element(xml) && xml.name() == u"p") {
                paragraphs.append(word_paragraph_text(xml));
                --depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            in_body = in_body && depth != 2;
            --depth;
            break;
        default:
            break;
        }
    }
    return paragraphs.join(u'\n');
}
