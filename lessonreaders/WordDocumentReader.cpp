/*
 * Walks word/document.xml and takes only the paragraphs that are direct children of the body
 * element, joining them with line feeds; paragraphs deeper down, such as those in tables, are not
 * taken. word_body_text tracks depth and hands each such paragraph to read_word_paragraph. That
 * function consumes the paragraph up to its end element and appends the text of t elements and one
 * character for each tab, break or no-break hyphen element. It skips hidden subtrees whole with
 * skip_element. Elements in both the transitional and the strict namespace count as Word elements.
 */
#include "WordDocumentReader.h"

#include "BoundedLessonText.h"
#include "DocumentXml.h"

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
    // Only Fallback is skipped, so the content of Choice is read once instead of twice.
    if (xml.namespaceUri() == markup_compatibility_namespace)
        return xml.name() == u"Fallback";
    if (!is_word_element(xml))
        return false;
    const QStringView name = xml.name();
    // pPr is skipped as well because its tab stops are tab elements that would otherwise each add
    // a "\t".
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

// Adds the text of the paragraph whose start element the walk is on; leaves it on its end
// element.
void read_word_paragraph(DocumentXml& walk, BoundedLessonText& text) {
    const QXmlStreamReader& xml = walk.xml();
    bool in_text = false;
    // depth is 1 on the paragraph's start element; a skipped subtree leaves it unchanged, because
    // skip_element consumes the subtree's end element.
    for (int depth = 1; depth > 0;) {
        switch (walk.next()) {
        case QXmlStreamReader::StartElement:
            if (is_hidden_word_subtree(xml)) {
                walk.skip_element();
                break;
            }
            ++depth;
            // For example, a, then a tab element, then b in t elements gives "a\tb".
            if (const char16_t* character = word_run_character(xml))
                text.append(QStringView(character));
            // Text counts only directly inside t; whitespace between other elements is dropped.
            in_text = is_word_element(xml) && xml.name() == u"t";
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            in_text = false;
            break;
        case QXmlStreamReader::Characters:
            if (in_text)
                text.append(xml.text());
            break;
        case QXmlStreamReader::EndDocument:
            return;
        default:
            break;
        }
    }
}

QString word_body_text(DocumentXml& walk) {
    const QXmlStreamReader& xml = walk.xml();
    BoundedLessonText text;
    int depth = 0;
    bool in_body = false;
    while (!walk.at_end()) {
        switch (walk.next()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            // The body element is at depth 2, under the root element.
            if (depth == 2 && is_word_element(xml) && xml.name() == u"body") {
                in_body = true;
            } else if (in_body && depth == 3 && is_word_element(xml) && xml.name() == u"p") {
                // Every body paragraph, even an empty one, becomes one line.
                text.begin_piece(u'\n');
                read_word_paragraph(walk, text);
                // read_word_paragraph has consumed the paragraph's end element, so the depth is
                // brought back here.
                --depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            // The body ends when its own end element closes depth 2.
            in_body = in_body && depth != 2;
            --depth;
            break;
        default:
            break;
        }
    }
    return text.take();
}

} // namespace

QString WordDocumentReader::read(QIODevice& device) {
    DocumentXml walk(device, QStringLiteral("word/document.xml"), QStringLiteral("Word document"),
                     word_document_what);
    return word_body_text(walk);
}

QString WordDocumentReader::body_text(const QByteArray& document_xml) {
    DocumentXml walk(document_xml, word_document_what);
    return word_body_text(walk);
}
