#include "OpenDocumentReader.h"

#include "BoundedLessonText.h"
#include "DocumentXml.h"
#include <vector>

namespace {

const QString open_document_what = QStringLiteral("The OpenDocument file");
const QString odf_text_namespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString odf_office_namespace =
    QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");

// Builds the text of the paragraphs in the order they start; text goes to the innermost open
// one. An outermost paragraph writes straight into the lesson text. Those nested in it (in a
// note, say) come after it, so each waits in a buffer of its own until the outermost one ends.
class OdfParagraphs {
public:
    void open() {
        if (open_.empty()) {
            text_.begin_piece(u'\n');
            open_.push_back(writes_to_text);
            return;
        }
        make_room(1, 1); // the line feed it will join the text with
        ++waiting_characters_;
        waiting_.emplace_back();
        open_.push_back(waiting_.size() - 1);
    }
    void close() {
        if (open_.empty())
            return;
        open_.pop_back();
        if (!open_.empty())
            return;
        for (const QString& nested : waiting_) {
            text_.begin_piece(u'\n');
            text_.append(nested);
        }
        waiting_.clear();
        waiting_characters_ = 0;
    }
    // Adds piece, repeat times over, to the innermost open paragraph.
    void append(QStringView piece, qint64 repeat = 1) {
        if (open_.empty())
            return;
        make_room(piece.size(), repeat);
        if (open_.back() == writes_to_text) {
            text_.append(piece, repeat);
            return;
        }
        QString& waiting = waiting_[open_.back()];
        for (qint64 time = 0; time < repeat; ++time)
            waiting += piece;
        waiting_characters_ += piece.size() * repeat;
    }
    QString take() { return text_.take(); }

private:
    static constexpr std::size_t writes_to_text = std::size_t(-1);

    // The text written and the text waiting stay within the bound together.
    void make_room(qint64 piece_size, qint64 repeat) const {
        BoundedLessonText::check_room(text_.size() + waiting_characters_, piece_size, repeat);
    }

    BoundedLessonText text_;
    std::vector<std::size_t> open_;
    std::vector<QString> waiting_;
    qint64 waiting_characters_ = 0;
};

// The count is checked against the bound before any space is made.
qint64 odf_space_count(const QXmlStreamReader& xml) {
    bool valid = false;
    const qlonglong count =
        xml.attributes().value(odf_text_namespace, QStringLiteral("c")).toLongLong(&valid);
    return valid && count > 0 ? count : 1;
}

// Comments and tracked deletions hold paragraphs that are not part of the text as shown.
bool is_hidden_odf_subtree(const QXmlStreamReader& xml) {
    return (xml.namespaceUri() == odf_office_namespace && xml.name() == u"annotation") ||
           (xml.namespaceUri() == odf_text_namespace && xml.name() == u"tracked-changes");
}

void odf_start_element(DocumentXml& walk, OdfParagraphs& paragraphs) {
    const QXmlStreamReader& xml = walk.xml();
    if (is_hidden_odf_subtree(xml)) {
        walk.skip_element();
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

QString odf_paragraph_text(DocumentXml& walk) {
    const QXmlStreamReader& xml = walk.xml();
    OdfParagraphs paragraphs;
    while (!walk.at_end()) {
        switch (walk.next()) {
        case QXmlStreamReader::StartElement:
            odf_start_element(walk, paragraphs);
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
    return paragraphs.take();
}

} // namespace

QString OpenDocumentReader::read(QIODevice& device) {
    DocumentXml walk(device, QStringLiteral("content.xml"), QStringLiteral("OpenDocument file"),
                     open_document_what);
    return odf_paragraph_text(walk);
}

QString OpenDocumentReader::paragraph_text(const QByteArray& content_xml) {
    DocumentXml walk(content_xml, open_document_what);
    return odf_paragraph_text(walk);
}
