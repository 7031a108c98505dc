#pragma once

#include <string>
#include <vector>

// The salient words and the sentences of a lesson text, in a fixed order, so that answers built
// from them are the same for the same lesson.
class LessonDigest {
public:
    explicit LessonDigest(const std::string& lesson_text);

    // Words of 4 to 64 bytes that are not common function words, most frequent first, ties in
    // order of first appearance; each as first written in the lesson. Never empty.
    const std::vector<std::string>& words() const { return words_; }

    // The sentences, trimmed, in lesson order; one running past 400 bytes ends at the next byte
    // outside a word. Never empty.
    const std::vector<std::string>& sentences() const { return sentences_; }

    // The index-th salient word, the list repeated as often as needed.
    const std::string& word(size_t index) const { return words_[index % words_.size()]; }

    // A sentence holding word as a whole word (the first one, or a later one for a higher
    // occurrence), or a made-up sentence when the lesson has none.
    std::string sentence_with(const std::string& word, size_t occurrence = 0) const;

    // sentence with its first whole-word appearance of word replaced; unchanged without one.
    static std::string replaced(const std::string& sentence, const std::string& word,
                                const std::string& replacement);

private:
    std::vector<std::string> words_;
    std::vector<std::string> sentences_;
};
