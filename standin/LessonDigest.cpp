#include "LessonDigest.h"

#include "AsciiSpace.h"
#include "SeededHash.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

namespace {

constexpr std::string_view common_words[] = {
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
// The spelling of a number, which is no word.
constexpr size_t no_entry = size_t(-1);
constexpr std::uint32_t no_link = std::uint32_t(-1);
constexpr size_t batch_words = 128;

// Each byte as words are compared, ASCII letters lowered; 0 for bytes outside a word. Bytes of
// UTF-8 sequences count as letters, so words in any script are words.
constexpr std::array<unsigned char, 256> folded_bytes = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
        if (c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))
            table[size_t(c)] = static_cast<unsigned char>(c);
        else if (c >= 'A' && c <= 'Z')
            table[size_t(c)] = static_cast<unsigned char>(c - 'A' + 'a');
    return table;
}();

unsigned char folded(char c) {
    return folded_bytes[static_cast<unsigned char>(c)];
}

bool is_word_byte(char c) {
    return folded(c) != 0;
}

bool all_digits(std::string_view word) {
    return std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool changes_when_folded(std::string_view word) {
    return std::any_of(word.begin(), word.end(),
                       [](char c) { return folded(c) != static_cast<unsigned char>(c); });
}

// Word's bytes with ASCII letters lowered, into letters; word holds at most longest_word bytes.
std::string_view folded_into(std::array<char, longest_word>& letters, std::string_view word) {
    std::transform(word.begin(), word.end(), letters.begin(),
                   [](char c) { return static_cast<char>(folded(c)); });
    return {letters.data(), word.size()};
}

bool is_trimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_sentence_end(char c) {
    return c == '.' || c == '!' || c == '?';
}

} // namespace

LessonDigest::LessonDigest(std::string_view lesson_text)
    : text_(lesson_text) {
    if (text_.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("A lesson text is too long for its digest");
    met_.reserve(batch_words);
    // Room for a link of every word the text can hold, so that the links are never copied as
    // they grow; the pages a lesson does not use are never touched.
    links_.reserve(text_.size() / (shortest_word + 1) + 1);
    // Room for the words of a lesson of common size, so that most lessons never grow it.
    const auto room = qsizetype(std::min<size_t>(text_.size() / 8, 4096));
    spellings_.reserve(room);
    entries_.reserve(size_t(room));
    for (const std::string_view word : common_words) {
        const size_t entry = new_entry(word);
        entries_[entry].common = true;
        spellings_.emplace(SpellingKey{SeededHash{}(word), word}, Spelling{entry});
    }
    size_t sentence_begin = 0;
    for (size_t i = 0; i < text_.size();) {
        if (is_word_byte(text_[i])) {
            i = meet_word(i);
            if (i == text_.size())
                end_sentence(sentence_begin, i);
            continue;
        }
        // A sentence ends only after a byte outside a word, at a line end or with the text.
        const char c = text_[i];
        const bool line_end = c == '\n';
        const size_t length = i - sentence_begin + (line_end ? 0 : 1);
        const bool stop =
            (is_sentence_end(c) && (i + 1 == text_.size() || is_ascii_space(text_[i + 1]))) ||
            length >= longest_sentence;
        if (stop || line_end || i + 1 == text_.size()) {
            end_sentence(sentence_begin, line_end ? i : i + 1);
            sentence_begin = i + 1;
        }
        ++i;
    }
    count_met();
    rank_words();
}

size_t LessonDigest::new_entry(std::string_view written) {
    entries_.push_back(Entry{written});
    return entries_.size() - 1;
}

LessonDigest::Spelling LessonDigest::spelling_of(const Met& met) {
    const SpellingKey key{met.hash, text_.substr(met.begin, met.end - met.begin)};
    if (const auto found = spellings_.constFind(key); found != spellings_.cend())
        return *found;
    return *spellings_.emplace(key, new_spelling(key.bytes));
}

// A word is filed under each of its spellings and under its letters folded, so that a spelling
// met later in another case finds it by its folded letters. A number has no word.
LessonDigest::Spelling LessonDigest::new_spelling(std::string_view bytes) {
    if (all_digits(bytes))
        return {no_entry};
    if (!changes_when_folded(bytes))
        return {new_entry(bytes), true};
    std::array<char, longest_word> letters;
    const std::string_view folded = folded_into(letters, bytes);
    const size_t hash = SeededHash{}(folded);
    if (const auto found = spellings_.constFind(SpellingKey{hash, folded});
        found != spellings_.cend())
        return {found->entry, false};
    const size_t entry = new_entry(bytes);
    spellings_.emplace(SpellingKey{hash, folded_words_.emplace_back(folded)},
                       Spelling{entry, false});
    return {entry, true};
}

size_t qHash(const LessonDigest::SpellingKey& key, size_t) {
    return key.hash;
}

// Reads the word that starts at begin and returns where it ends. What kind of word it is, is
// settled once for each spelling, when it is first met.
size_t LessonDigest::meet_word(size_t begin) {
    size_t end = begin;
    while (end < text_.size() && is_word_byte(text_[end]))
        ++end;
    const size_t length = end - begin;
    if (length < shortest_word || length > longest_word)
        return end;
    // Filled in place: a whole record copied from the stack waits for its fields' stores.
    Met& met = met_.emplace_back();
    met.begin = begin;
    met.end = end;
    met.sentence = sentences_.size();
    if (met_.size() == batch_words)
        count_met();
    return end;
}

void LessonDigest::count_met() {
    for (Met& met : met_)
        met.hash = SeededHash{}(text_.substr(met.begin, met.end - met.begin));
    for (const Met& met : met_)
        count_word(met);
    met_.clear();
}

void LessonDigest::count_word(const Met& met) {
    const Spelling spelling = spelling_of(met);
    if (spelling.entry == no_entry)
        return;
    Entry& entry = entries_[spelling.entry];
    if (entry.common)
        return;
    ++entry.count;
    // Only the word as first written is quoted, once per sentence.
    if (!spelling.as_written)
        return;
    const size_t sentence = met.sentence;
    if (entry.links > 0 && entry.last_sentence == sentence)
        return;
    Link& link = links_.emplace_back();
    link.sentence = std::uint32_t(sentence);
    link.at = std::uint32_t(met.begin);
    link.next = no_link;
    if (entry.links++ == 0)
        entry.first_link = links_.size() - 1;
    else
        links_[entry.last_link].next = std::uint32_t(links_.size() - 1);
    entry.last_link = links_.size() - 1;
    entry.last_sentence = sentence;
}

void LessonDigest::end_sentence(size_t begin, size_t end) {
    while (begin < end && is_trimmed(text_[begin]))
        ++begin;
    while (end > begin && is_trimmed(text_[end - 1]))
        --end;
    if (begin < end)
        sentences_.push_back(Span{begin, end});
}

// A counting sort on the counts keeps the order of first appearance among equal counts, as
// entries were made in that order.
void LessonDigest::rank_words() {
    size_t highest = 0;
    for (const Entry& entry : entries_)
        highest = std::max(highest, entry.count);
    std::vector<size_t> starts(highest + 2, 0);
    for (const Entry& entry : entries_)
        if (entry.count > 0)
            ++starts[highest - entry.count + 1];
    for (size_t count = 1; count < starts.size(); ++count)
        starts[count] += starts[count - 1];
    ranked_.resize(starts.back());
    for (size_t index = 0; index < entries_.size(); ++index)
        if (entries_[index].count > 0)
            ranked_[starts[highest - entries_[index].count]++] = index;
}

size_t LessonDigest::word_count() const {
    return ranked_.empty() ? 1 : ranked_.size();
}

std::string_view LessonDigest::word(size_t index) const {
    if (ranked_.empty())
        return "lesson";
    return entries_[ranked_[index % ranked_.size()]].written;
}

std::optional<LessonDigest::Appearance> LessonDigest::appearance(size_t item) const {
    if (ranked_.empty()) {
        // A lesson without a single sentence is spoken of as a short one.
        if (sentences_.empty())
            return Appearance{"This lesson is short.", 5};
        return std::nullopt;
    }
    const Entry& entry = entries_[ranked_[item % ranked_.size()]];
    if (entry.links == 0)
        return std::nullopt;
    size_t link = entry.first_link;
    for (size_t round = (item / ranked_.size()) % entry.links; round > 0; --round)
        link = links_[link].next;
    const Span& span = sentences_[links_[link].sentence];
    return Appearance{text_.substr(span.begin, span.end - span.begin),
                      links_[link].at - span.begin};
}
