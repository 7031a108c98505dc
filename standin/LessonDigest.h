#pragma once

#include <QHash>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The salient words and the sentences of a lesson text, in a fixed order, so that answers built
// from them are the same for the same lesson. Made in one pass over the text, in time linear in
// its length. The digest refers to the text it was made from, which must outlive it.
class LessonDigest {
public:
    explicit LessonDigest(std::string_view lesson_text);

    // Words of 4 to 64 bytes that are not common function words, most frequent first (letters
    // compared without case), ties in order of first appearance; each as first written in the
    // lesson. With none, the one word "lesson".
    size_t word_count() const;

    // The index-th salient word, the list repeated as often as needed.
    std::string_view word(size_t index) const;

    // Where the item-th word (see word) stands in the lesson: a sentence holding it as a whole
    // word, and the offset in that sentence of its first whole-word appearance.
    struct Appearance {
        std::string_view sentence;
        size_t at;
    };

    // The sentence of the item-th word: its first one, a later one each round of the word list,
    // back to the first after the last. Sentences are trimmed and end at a sentence end or a line
    // end; one running past 400 bytes ends at the next byte outside a word. No value when no
    // sentence holds the word.
    std::optional<Appearance> appearance(size_t item) const;

private:
    struct Entry {
        std::string_view written;
        size_t count = 0;
        bool common = false;
        // The sentences holding written exactly, as a chain of links.
        size_t first_link = 0;
        size_t last_link = 0;
        size_t links = 0;
        // The sentence of the last link, kept here so that counting reads no link.
        size_t last_sentence = 0;
    };
    // Four bytes a field, as a link is kept for most words of a lesson.
    struct Link {
        std::uint32_t sentence;
        std::uint32_t at; // offset of the word in the lesson text
        std::uint32_t next;
    };
    struct Span {
        size_t begin;
        size_t end;
    };

    // A spelling as a key of the index: its bytes' seeded hash, and its bytes.
    struct SpellingKey {
        size_t hash;
        std::string_view bytes;
        bool operator==(const SpellingKey& other) const = default;
    };
    // The key's own hash, so that the index never hashes with Qt's seed, which the environment
    // may fix.
    friend size_t qHash(const SpellingKey& key, size_t);

    // What a spelling stands for: its word's entry (none for a number), and whether it is the
    // word as first written.
    struct Spelling {
        size_t entry;
        bool as_written = false;
    };

    // A word met in the text, counted with others in a batch: hashing the words of a batch one
    // after another lets the processor overlap them.
    struct Met {
        size_t begin;
        size_t end;
        size_t sentence;
        size_t hash; // of its bytes
    };

    size_t new_entry(std::string_view written);
    Spelling spelling_of(const Met& met);
    Spelling new_spelling(std::string_view bytes);
    size_t meet_word(size_t begin);
    void count_met();
    void count_word(const Met& met);
    void end_sentence(size_t begin, size_t end);
    void rank_words();

    std::string_view text_;
    std::vector<Entry> entries_;
    // Each spelling met, by its bytes alone, and the folded letters of each word first written
    // with capitals: a word met again as written is found without folding, and one met in
    // another case by its folded letters.
    QHash<SpellingKey, Spelling> spellings_;
    // The folded letters that are keys of the index; a deque keeps each in its place.
    std::deque<std::string> folded_words_;
    std::vector<Met> met_;
    std::vector<Link> links_;
    std::vector<Span> sentences_;
    std::vector<size_t> ranked_; // salient entries, most frequent first
};
