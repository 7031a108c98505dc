#pragma once

#include "ArchiveMemberReader.h"
#include "AttributeCounter.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QXmlStreamReader>

#include <memory>

// The XML of a document's text as the Word and OpenDocument readers walk it: read from the
// archive in pieces as the walk needs them, so that memory stays small whatever the size of the
// XML, and checked on every step.
class DocumentXml {
public:
    // Most input that one XML token (a text, a tag with its attributes, a comment) may take.
    // The parser holds a token whole, so this bounds its memory; a text this long would be far
    // past the lesson text's bound anyway.
    static constexpr qint64 max_token_bytes = qint64(8) << 20;
    // Deepest nesting of elements, far past any document's: the parser holds every open element.
    static constexpr int max_depth = 512;
    // Most attributes and namespace declarations of one element, checked before the parser sees
    // the element (see AttributeCounter).
    static constexpr int max_attributes = 1'000;

    // The member called member of the archive on device; device must outlive this. kind names
    // the document in archive failures ("Word document"), what in XML failures ("The Word
    // document"). Throws std::runtime_error as ArchiveMemberReader does.
    DocumentXml(QIODevice& device, const QString& member, const QString& kind, const QString& what);
    // XML held in memory.
    DocumentXml(const QByteArray& xml, const QString& what);
    ~DocumentXml();

    // The next token. Throws std::runtime_error on a DTD (so no entity is ever declared, let
    // alone expanded), when the XML is not well-formed, when a token passes max_token_bytes,
    // elements nest deeper than max_depth or one has more than max_attributes, and as
    // ArchiveMemberReader::read does.
    QXmlStreamReader::TokenType next();

    // Skips the rest of the current element, with the checks of next.
    void skip_element();

    const QXmlStreamReader& xml() const { return xml_; }
    bool at_end() const { return xml_.atEnd(); }

private:
    bool feed();
    void add_data(const QByteArray& piece);
    static void check_attributes(AttributeCounter& counter, const QByteArray& piece,
                                 const QString& what);
    // xml, once its tags are counted.
    static const QByteArray& counted(const QByteArray& xml, const QString& what);
    void follow_depth(QXmlStreamReader::TokenType token);

    std::unique_ptr<ArchiveMemberReader> member_;
    QXmlStreamReader xml_;
    QString what_;
    qint64 unparsed_bytes_ = 0; // given to the parser since it last returned a token
    AttributeCounter attributes_{max_attributes};
    int depth_ = 0;
};
