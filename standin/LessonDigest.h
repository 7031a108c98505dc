#pragma once

#include "SeededHash.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
    };
    struct Link {
        size_t sentence;
        size_t at; // offset of the word in the lesson text
        size_t next;
    };
    struct Span {
        size_t begin;
        size_t end;
    };

    size_t entry_of(std::string_view word);
    void count_word(size_t begin, size_t end);
    void end_sentence(size_t begin, size_t end);
    void rank_words();

    std::string_view text_;
    std::vector<Entry> entries_;
    // Entry index by the word's letters compared without case.
    std::unordered_map<std::string, size_t, SeededHash, std::equal_to<>> index_;
    std::vector<Link> links_;
    std::vector<Span> sentences_;
    std::vector<size_t> ranked_; // salient entries, most frequent first
};
