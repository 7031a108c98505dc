#pragma once

// The largest answers an editor takes, every text at its field's bound, in each kind of text
// that costs layout most: for the answer benchmarks and the tests of how an answer is written.

#include "AnswerValues.h"
#include "JsonValue.h"
#include "UnicodeEmoji.h"

#include <unicode/uscript.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

namespace largest_answers {

// count copies of piece, joined by joiner.
inline QString joined(const QString& piece, int count, const QString& joiner = {}) {
    QStringList copies;
    for (int i = 0; i < count; ++i)
        copies.append(piece);
    return copies.join(joiner);
}

inline const QString zwj = QStringLiteral("\u200D");

// The emoji ICU's data marks, in turn, the second piece in the other order: all of them, and the
// pictures of one UTF-16 unit, the most pictures that a field's bound takes.
inline QString unicode_emoji_in_turn(bool one_unit, int variant) {
    std::vector<char32_t> code_points = unicode_emoji::emoji_code_points();
    if (one_unit)
        std::erase_if(code_points, [](char32_t c) {
            return QChar::requiresSurrogates(c) || !unicode_emoji::pictograph(UChar32(c));
        });
    if (variant == 1)
        std::reverse(code_points.begin(), code_points.end());
    return unicode_emoji::text_of(code_points);
}

// A letter of every script ICU knows that has one, the first of each in code point order; the
// second piece in the other order.
inline QString letter_of_every_script(int variant) {
    std::vector<char32_t> letters;
    std::vector<bool> seen(std::size_t(u_getIntPropertyMaxValue(UCHAR_SCRIPT) + 1), false);
    for (const char32_t letter : unicode_emoji::code_points_where([&seen](UChar32 c) {
             UErrorCode status = U_ZERO_ERROR;
             const UScriptCode script = uscript_getScript(c, &status);
             if (U_FAILURE(status) || !u_isalpha(c) || seen[std::size_t(script)])
                 return false;
             seen[std::size_t(script)] = true;
             return true;
         }))
        letters.push_back(letter);
    if (variant == 1)
        std::reverse(letters.begin(), letters.end());
    return unicode_emoji::text_of(letters);
}

// The kinds of text an answer's fields are written in, each a piece repeated: a word of
// letters; emoji (two UTF-16 units each) as one word and with spaces; emoji joined by
// zero-width joiners into characters of 29 units, and into one character as long as the text;
// letters under 31 combining marks each; words of scripts laid out each by its own rules and
// fonts; every emoji of Unicode's data, a character at a time; Latin and Hebrew alternating every
// letter; one letter under 999 combining marks; directional isolates left open and closed; and a
// letter of every script, a character at a time. The second piece of each kind makes every field
// change from one run to the next.
struct TextKind {
    const char* name;
    QString pieces[2];
    // Whether the piece's characters are taken in turn rather than the piece whole.
    bool by_character = false;
};

inline const TextKind text_kinds[] = {
    {"plain", {"w", "v"}},
    {"emoji", {"\U0001F600", "\U0001F603"}},
    {"emoji_spaced", {"\U0001F600 ", "\U0001F603 "}},
    {"emoji_joined", {joined("\U0001F469", 10, zwj), joined("\U0001F468", 10, zwj)}},
    {"emoji_chain", {"\U0001F469\u200D\U0001F4BB\u200D", "\U0001F468\u200D\U0001F373\u200D"}},
    {"combining",
     {"a" + joined("\u0301\u0323\u0308", 10) + "\u0300",
      "e" + joined("\u0300\u0331\u0303", 10) + "\u0302"}},
    {"mixed_scripts",
     {"Paris \u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627 "
      "\u0928\u092E\u0938\u094D\u0924\u0947 \u4F60\u597D \u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35 ",
      "Seine \u05E2\u05D5\u05DC\u05DD \u0633\u0644\u0627\u0645 "
      "\u0927\u0928\u094D\u092F\u0935\u093E\u0926 \u8C22\u8C22 "
      "\u0E02\u0E2D\u0E1A\u0E04\u0E38\u0E13 "}},
    {"emoji_of_unicode", {unicode_emoji_in_turn(false, 0), unicode_emoji_in_turn(false, 1)}, true},
    {"emoji_of_unicode_one_unit",
     {unicode_emoji_in_turn(true, 0), unicode_emoji_in_turn(true, 1)},
     true},
    {"latin_hebrew", {"a\u05D0", "b\u05D1"}},
    {"combining_1000", {"a" + QString(999, QChar(0x0301)), "e" + QString(999, QChar(0x0300))}},
    {"isolates", {"\u2067a\u2066\u05D0", "\u2068b\u2067\u05D1"}},
    {"isolates_closed", {"\u2067a\u2069\u2066\u05D0\u2069", "\u2068b\u2069\u2067\u05D1\u2069"}},
    {"every_script", {letter_of_every_script(0), letter_of_every_script(1)}, true},
};

// The pieces a text of kind is made of, in turn.
inline QStringList pieces_of(const TextKind& kind, int variant) {
    const QString& piece = kind.pieces[variant];
    if (!kind.by_character)
        return {piece};
    QStringList characters;
    for (const uint code_point : piece.toUcs4()) {
        const char32_t character = code_point;
        characters.append(QString::fromUcs4(&character, 1));
    }
    return characters;
}

// A text of exactly units UTF-16 units in kind: its pieces in turn while the next fits, the rest
// in letters.
inline std::string text_of_kind(const TextKind& kind, qsizetype units, int variant) {
    const QStringList pieces = pieces_of(kind, variant);
    QString text;
    for (qsizetype next = 0; text.size() + pieces[next].size() <= units;
         next = (next + 1) % pieces.size())
        text += pieces[next];
    text += QString(units - text.size(), QLatin1Char(variant == 0 ? 'w' : 'v'));
    return text.toStdString();
}

// An answer of kind's shape: rows rows, every text line, box or exercise as its field is.
inline Json answer_of_shape(const QString& kind, int rows, const Json& line, const Json& box,
                            const Json& exercise) {
    Json items = Json::array();
    for (int i = 0; i < rows; ++i) {
        if (kind == "crossword")
            items.push_back({{"answer", line}, {"clue", line}});
        else if (kind == "dialog_cards")
            items.push_back({{"question", box}, {"answer", box}});
        else if (kind == "true_false")
            items.push_back(
                {{"question", box}, {"correct_feedback", line}, {"wrong_feedback", line}});
        else if (kind == "single_choice_set")
            items.push_back({{"question", line}, {"answers", Json::array({line, line, line})}});
        else if (kind == "multiple_choice") {
            Json choices = Json::array();
            for (int j = 0; j < 7; ++j)
                choices.push_back({{"text", line},
                                   {"tip", line},
                                   {"chosen_feedback", line},
                                   {"not_chosen_feedback", line}});
            items.push_back({{"question", box}, {"choices", choices}});
        } else
            items.push_back(line);
    }
    return {{"words", items},         {"cards", items},
            {"questions", items},     {"distractors", items},
            {"title", line},          {"task_description", kind == "find_words" ? line : box},
            {"text_field", exercise}, {"text_with_blanks", exercise},
            {"word_list", box},       {"fill_pool", line}};
}

// The largest answer kind takes: fifty rows, the most of any count, every text at its
// field's bound in text.
inline Json largest_answer(const QString& kind, const TextKind& text, int variant) {
    return answer_of_shape(kind, 50, text_of_kind(text, AnswerValues::longest_line, variant),
                           text_of_kind(text, AnswerValues::longest_box_text, variant),
                           text_of_kind(text, AnswerValues::longest_exercise_text, variant));
}

// The same answer with one letter in every text: the cost of the rows themselves.
inline Json one_letter_answer(const QString& kind, int variant) {
    const Json letter = variant == 0 ? "w" : "v";
    return answer_of_shape(kind, 50, letter, letter, letter);
}

} // namespace largest_answers
