/*
 * Answers the program's activity prompts through ActivityAnswers and every other prompt with a
 * fixed text made from its word count and the prompt itself.
 */
#include "ProxyAnswerWriter.h"

#include "ActivityAnswers.h"
#include "AsciiSpace.h"

#include <utility>

namespace {

// Runs of text between whitespace.
size_t word_count(const std::string& text) {
    size_t count = 0;
    // A word starts at a non-space byte that opens the text or follows a space, so "a  b" counts
    // 2.
    for (size_t i = 0; i < text.size(); ++i)
        if (!is_ascii_space(text[i]) && (i == 0 || is_ascii_space(text[i - 1])))
            ++count;
    return count;
}

} // namespace

std::string ProxyAnswerWriter::answer(const std::string& prompt) const {
    if (auto activity_answer = ActivityAnswers::answer_for(prompt))
        return *std::move(activity_answer);
    return "Stand-in answer to a prompt of " + std::to_string(word_count(prompt)) +
           " words: " + prompt;
}
