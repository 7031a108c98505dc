#include "ProxyAnswerWriter.h"

#include "ActivityAnswers.h"

#include <utility>

namespace {

// Whitespace as the C locale has it.
bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Runs of text between whitespace.
size_t word_count(const std::string& text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (!is_space(text[i]) && (i == 0 || is_space(text[i - 1])))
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
