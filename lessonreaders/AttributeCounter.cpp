/*
 * A state machine scans XML as it arrives in pieces and counts the "=" signs outside quotes in
 * each tag, starting the count again at each "<". All of its state persists between calls, so a
 * tag, a quoted value, a comment or a "<!" opening may be split across pieces. take(piece) jumps
 * over text and quoted values with memchr and passes every other character to take(char), which
 * makes the transitions. take_markup_start tells a comment, a CDATA section and a declaration
 * apart after "<!", and end_with watches for the sequence that closes a skipped section.
 */
#include "AttributeCounter.h"

#include <cstring>

namespace {

// What must follow "<!" to open a comment.
constexpr QByteArrayView comment_opening = "--";
constexpr QByteArrayView cdata_opening = "[CDATA[";

} // namespace

// Text and quoted values are passed over to the one character that ends them.
bool AttributeCounter::take(QByteArrayView piece) {
    const char* at = piece.data();
    const char* const end = at + piece.size();
    while (at < end) {
        if (state_ == State::text || state_ == State::quoted) {
            const char ending = state_ == State::text ? '<' : quote_;
            // No ending in the rest of the piece: the state stays as it is, and the ending may
            // arrive in a later piece.
            at = static_cast<const char*>(std::memchr(at, ending, size_t(end - at)));
            if (!at)
                return true;
        }
        take(*at++);
        // Checked after every character, so the limit trips while the tag is still open, before
        // its ">" arrives.
        if (attributes_ > max_attributes_)
            return false;
    }
    return true;
}

void AttributeCounter::take(char character) {
    switch (state_) {
    case State::text:
        if (character == '<')
            state_ = State::tag_start;
        return;
    case State::tag_start:
        // Each new tag starts its count from zero and clears whatever a skipped section left in
        // recent_.
        recent_.clear();
        attributes_ = 0;
        // "<!" starts markup and "<?" starts an instruction; everything else, end tags included,
        // is a tag.
        state_ = character == '!'   ? State::markup_start
                 : character == '?' ? State::instruction
                                    : State::tag;
        // The character after "<" belongs to the tag, so it is taken again in tag state; "<>"
        // returns straight to text.
        if (state_ == State::tag)
            take(character);
        return;
    case State::tag:
        if (character == '"' || character == '\'') {
            quote_ = character;
            state_ = State::quoted;
        } else if (character == '=') {
            // For example, <a x="1" y='=2'> counts 2, because the "=" inside quotes is passed over
            // in quoted state.
            ++attributes_;
        } else if (character == '>') {
            state_ = State::text;
        }
        return;
    case State::quoted:
        if (character == quote_)
            state_ = State::tag;
        return;
    case State::markup_start:
        take_markup_start(character);
        return;
    case State::comment:
        return end_with("-->", character);
    case State::cdata:
        return end_with("]]>", character);
    case State::instruction:
        return end_with("?>", character);
    case State::declaration:
        if (character == '>')
            state_ = State::text;
        return;
    }
}

void AttributeCounter::take_markup_start(char character) {
    recent_.append(character);
    // For example, "<!--" leaves recent_ as "--", which opens a comment, and "<![CDATA[" opens
    // CDATA.
    if (recent_ == comment_opening || recent_ == cdata_opening) {
        state_ = recent_ == comment_opening ? State::comment : State::cdata;
        recent_.clear();
    } else if (!comment_opening.startsWith(recent_) && !cdata_opening.startsWith(recent_)) {
        state_ = State::declaration;
        take(character);
    }
}

void AttributeCounter::end_with(QByteArrayView ending, char character) {
    recent_.append(character);
    // Only the last ending.size() characters are kept. For example, "a-->" leaves "-->", which
    // matches.
    if (recent_.size() > ending.size())
        recent_.remove(0, recent_.size() - ending.size());
    if (recent_ == ending)
        state_ = State::text;
}
