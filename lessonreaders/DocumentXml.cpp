/*
 * Wraps QXmlStreamReader so that an archive member is fed to it lazily. next asks for data only
 * when the parser reports a premature end. Each piece passes the attribute counter before the
 * parser sees it. unparsed_bytes_ bounds the size of a token and is reset whenever a token comes
 * out, and follow_depth checks nesting on every token. XML held in memory is counted whole in the
 * constructor; member_ is then null, so feed never adds to it.
 */
#include "DocumentXml.h"

#include <QLocale>

#include <algorithm>
#include <stdexcept>

namespace {

// 64 KiB, the smallest piece asked of the member.
constexpr qint64 first_piece_bytes = qint64(64) << 10;

} // namespace

DocumentXml::DocumentXml(QIODevice& device, const QString& member, const QString& kind,
                         const QString& what)
    : member_(std::make_unique<ArchiveMemberReader>(device, member, kind))
    , what_(what) {}

DocumentXml::DocumentXml(const QByteArray& xml, const QString& what)
    : xml_(counted(xml, what))
    , what_(what) {}

DocumentXml::~DocumentXml() = default;

QXmlStreamReader::TokenType DocumentXml::next() {
    for (;;) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        // The parser resumes after addData, so the read is retried. When feed has nothing more,
        // the premature end is thrown below as damage.
        if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError && feed())
            continue;
        if (token == QXmlStreamReader::DTD)
            throw std::runtime_error(what_.toStdString() +
                                     " has a DTD or entity declarations, which are not allowed");
        if (xml_.hasError())
            throw std::runtime_error(what_.toStdString() +
                                     " is damaged: " + xml_.errorString().toStdString() +
                                     " at line " + std::to_string(xml_.lineNumber()));
        // A token came out, so the bytes held unfinished so far have been used.
        unparsed_bytes_ = 0;
        follow_depth(token);
        return token;
    }
}

// Gives the parser the next piece of the member, false at its end. A piece as large as what the
// parser still holds unfinished keeps a long token from being parsed again for every piece.
bool DocumentXml::feed() {
    if (!member_)
        return false;
    // The requests grow with the unfinished input: 64 KiB, then 64 KiB, 128 KiB, 256 KiB and so
    // on. The piece that takes the total past 8 MiB throws.
    const QByteArray piece = member_->read(std::max(first_piece_bytes, unparsed_bytes_));
    if (piece.isEmpty())
        return false;
    unparsed_bytes_ += piece.size();
    if (unparsed_bytes_ > max_token_bytes)
        throw std::runtime_error(what_.toStdString() + " has a text, tag or comment of more than " +
                                 std::to_string(max_token_bytes >> 20) + " MB");
    add_data(piece);
    return true;
}

void DocumentXml::add_data(const QByteArray& piece) {
    // Counted first, so the parser never sees an element that has too many attributes.
    check_attributes(attributes_, piece, what_);
    xml_.addData(piece);
}

void DocumentXml::check_attributes(AttributeCounter& counter, const QByteArray& piece,
                                   const QString& what) {
    if (!counter.take(piece))
        throw std::runtime_error(what.toStdString() + " has an element with more than " +
                                 QLocale(QLocale::English).toString(max_attributes).toStdString() +
                                 " attributes");
}

// The same reference is returned, so the counted array can initialise xml_; the counting throws
// before the parser exists.
const QByteArray& DocumentXml::counted(const QByteArray& xml, const QString& what) {
    AttributeCounter counter(max_attributes);
    check_attributes(counter, xml, what);
    return xml;
}

void DocumentXml::follow_depth(QXmlStreamReader::TokenType token) {
    if (token == QXmlStreamReader::EndElement)
        --depth_;
    // For example, the 513th nested start element throws.
    if (token != QXmlStreamReader::StartElement || ++depth_ <= max_depth)
        return;
    throw std::runtime_error(what_.toStdString() + " nests its elements more than " +
                             std::to_string(max_depth) + " deep");
}

void DocumentXml::skip_element() {
    // The count starts at 1 because the walk is on the element's start; the loop returns after the
    // matching end element.
    for (int depth = 1; depth > 0;) {
        const QXmlStreamReader::TokenType token = next();
        if (token == QXmlStreamReader::StartElement)
            ++depth;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
        else if (token == QXmlStreamReader::EndDocument)
            return;
    }
}
