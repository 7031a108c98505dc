#pragma once

#include "JsonValue.h"

#include <QString>

#include <optional>

// Reads the values of an AI answer for an editor: each must be of the kind the editor writes,
// else std::invalid_argument names the key and the kind found. A text must also fit the field it
// fills, else std::invalid_argument names the key and the bound.
class AnswerValues {
public:
    // The longest text, in UTF-16 units as a field counts them, for each kind of field: a line
    // (a word, a clue, a choice, a feedback), a text box (a question, a card side, a task
    // description) and the text of a whole exercise (to drag, mark or fill words in). Far beyond
    // what a player shows usefully, and short enough that an editor of fifty rows fills at once:
    // a text box lays out a word in time that grows with the square of its length.
    static constexpr qsizetype longest_line = 250;
    static constexpr qsizetype longest_box_text = 1'000;
    static constexpr qsizetype longest_exercise_text = 10'000;
    // The most emoji the texts of an answer hold, each code point that a colour emoji font may
    // draw counted, as Unicode's emoji data marks them: the layout decodes the picture of each
    // such glyph anew, at a hundred times a letter's cost, so that all of them in one text box
    // hold the window about 100 ms.
    static constexpr qsizetype most_emoji = 150;

    // answer itself, when it is an object.
    static const Json& object(const Json& answer);
    // The text under key of at most longest units, or fallback when the key is missing.
    static QString text(const Json& object, const char* key, const QString& fallback,
                        qsizetype longest);
    // The text under key of at most longest units, or no value when the key is missing.
    static std::optional<QString> optional_text(const Json& object, const char* key,
                                                qsizetype longest);
    static bool flag(const Json& object, const char* key, bool fallback);
    // The list under key; an empty list when the key is missing.
    static const Json& list(const Json& object, const char* key);
    // Element index of the list under key, which must be an object.
    static const Json& item(const Json& list, std::size_t index, const char* key);
    // Element index of the list under key, which must be text of at most longest units.
    static QString text_item(const Json& list, std::size_t index, const char* key,
                             qsizetype longest);
    // How many elements of a list fill rows rows.
    static int used(const Json& list, qsizetype rows);
    // Counts the emoji of the texts this class reads on the calling thread while it lives: the
    // texts an editor's plan takes, which are all and only the texts it writes. Rows past the
    // editor's and keys it does not take are never read, so never counted. Counting stops past
    // most_emoji, so that a long text costs no more than its first emoji beyond the bound.
    class EmojiTally {
    public:
        EmojiTally();
        ~EmojiTally();
        EmojiTally(const EmojiTally&) = delete;
        EmojiTally& operator=(const EmojiTally&) = delete;

        void add(const std::string& utf8);
        // Throws std::invalid_argument naming the bound when the texts read hold more than
        // most_emoji emoji.
        void check() const;

    private:
        EmojiTally* const outer_;
        qsizetype count_ = 0;
    };

    // Any answer key among keys present with a value that is not empty.
    static bool fills_any(const Json& answer, const QStringList& keys);
    // The answer recognised as the generation error marker.
    static bool is_error_marker(const Json& answer);
};
