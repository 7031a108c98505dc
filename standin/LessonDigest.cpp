#include "LessonDigest.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace {

const std::set<std::string> common_words = {
    "about",   "above", "after",  "again",   "also",  "been",  "before", "being",   "between",
    "both",    "but",   "could",  "does",    "doing", "down",  "during", "each",    "from",
    "further", "have",  "having", "here",    "into",  "just",  "more",   "most",    "only",
    "other",   "over",  "same",   "should",  "some",  "such",  "than",   "that",    "their",
    "them",    "then",  "there",  "these",   "they",  "this",  "those",  "through", "under",
    "until",   "very",  "were",   "what",    "when",  "where", "which",  "while",   "will",
    "with",    "would", "your",   "because", "many",  "much"};

constexpr size_t shortest_word = 4;
// Bounds on what an answer quotes, so a lesson without sentence ends or blanks cannot make every
// item as long as the lesson. A long sentence ends at the first byte outside a word past this.
constexpr size_t longest_word = 64;
constexpr size_t longest_sentence = 400;

bool is_word_byte(unsigned char c) {
    return c >= 0x80 || std::isalnum(c);
}

std::string lower_ascii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Start of the first whole-word appearance of word in text, or npos.
size_t whole_word_at(const std::string& text, const std::string& word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool starts = at == 0 || !is_word_byte(static_cast<unsigned char>(text[at - 1]));
        const size_t end = at + word.size();
        const bool ends =
            end == text.size() || !is_word_byte(static_cast<unsigned char>(text[end]));
        if (starts && ends)
            return at;
    }
    return std::string::npos;
}

std::vector<std::string> split_sentences(const std::string& text) {
    std::vector<std::string> sentences;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool line_end = c == '\n';
        if (!line_end)
            current += c;
        const bool stop =
            ((c == '.' || c == '!' || c == '?') &&
             (i + 1 == text.size() || std::isspace(static_cast<unsigned char>(text[i + 1])))) ||
            (current.size() >= longest_sentence && !is_word_byte(static_cast<unsigned char>(c)));
        if (stop || line_end || i + 1 == text.size()) {
            if (std::string sentence = trimmed(current); !sentence.empty())
                sentences.push_back(sentence);
            current.clear();
        }
    }
    return sentences;
}

std::vector<std::string> salient_words(const std::string& text) {
    struct Count {
        size_t count = 0;
        size_t first = 0;
        std::string written;
    };
    std::map<std::string, Count> counts;
    size_t order = 0;
    for (size_t i = 0; i < text.size();) {
        if (!is_word_byte(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && is_word_byte(static_cast<unsigned char>(text[end])))
            ++end;
        const std::string written = text.substr(i, end - i);
        const std::string key = lower_ascii(written);
        const bool digits_only =
            std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isdigit(c); });
        if (key.size() >= shortest_word && key.size() <= longest_word && !digits_only &&
            !common_words.count(key)) {
            Count& entry = counts[key];
            if (entry.count++ == 0) {
                entry.first = order++;
                entry.written = written;
            }
        }
        i = end;
    }
    std::vector<Count> ranked;
    for (const auto& [key, entry] : counts)
        ranked.push_back(entry);
    std::sort(ranked.begin(), ranked.end(), [](const Count& a, const Count& b) {
        return a.count != b.count ? a.count > b.count : a.first < b.first;
    });
    std::vector<std::string> words;
    for (const Count& entry : ranked)
        words.push_back(entry.written);
    return words;
}

} // namespace

LessonDigest::LessonDigest(const std::string& lesson_text)
    : words_(salient_words(lesson_text))
    , sentences_(split_sentences(lesson_text)) {
    if (words_.empty())
        words_ = {"lesson"};
    if (sentences_.empty())
        sentences_ = {"This lesson is short."};
}

std::string LessonDigest::sentence_with(const std::string& word, size_t occurrence) const {
    std::vector<const std::string*> found;
    for (const std::string& sentence : sentences_)
        if (whole_word_at(sentence, word) != std::string::npos)
            found.push_back(&sentence);
    if (found.empty())
        return "The lesson speaks about " + word + ".";
    return *found[occurrence % found.size()];
}

std::string LessonDigest::replaced(const std::string& sentence, const std::string& word,
                                   const std::string& replacement) {
    const size_t at = whole_word_at(sentence, word);
    if (at == std::string::npos)
        return sentence;
    return sentence.substr(0, at) + replacement + sentence.substr(at + word.size());
}
