#pragma once

#include "AnswerBounds.h"
#include "JsonValue.h"

#include <QString>

#include <optional>

// Reads the values of an AI answer for an editor: each must be of the kind the editor writes,
// else std::invalid_argument names the key and the kind found. A text must also fit the field it
// fills (AnswerBounds), else std::invalid_argument names the key and the bound.
class AnswerValues : public AnswerBounds {
public:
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
