#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Counts the attributes of each start tag in XML as it arrives, piece by piece, before a parser
// sees it: the parser compares each attribute of a tag with all the others, so one tag of very
// many attributes (or namespace declarations) costs time with the square of their number. Each
// attribute is one "=" outside quotes inside a tag; comments, CDATA sections, processing
// instructions and declarations are skipped as the parser would.
class AttributeCounter {
public:
    explicit AttributeCounter(int max_attributes)
        : max_attributes_(max_attributes) {}

    // False as soon as a tag in the XML so far, piece included, has more than max_attributes.
    bool take(QByteArrayView piece);

private:
    enum class State {
        text,
        tag_start,
        tag,
        quoted,
        markup_start,
        comment,
        cdata,
        instruction,
        declaration
    };

    void take(char character);
    void take_markup_start(char character);
    // Moves to text once the last characters are ending.
    void end_with(QByteArrayView ending, char character);

    int max_attributes_;
    State state_ = State::text;
    int attributes_ = 0;
    char quote_ = 0;
    QByteArray recent_; // the markup's opening after "<!", or the last characters of a skip
};
