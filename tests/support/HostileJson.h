#pragma once

#include <cstddef>
#include <string>

// JSON texts that cost a parser far more than their length suggests, as a hostile peer writes
// them, and an ordinary text of the same length to measure them against.
namespace hostile_json {

// {"questions":[{},{},...]}: an answer of count empty questions.
inline std::string empty_questions(std::size_t count) {
    std::string text = R"({"questions":[)";
    text.reserve(text.size() + 3 * count + 2);
    for (std::size_t i = 0; i < count; ++i)
        text += i == 0 ? "{}" : ",{}";
    return text + "]}";
}

// {"k0":0,"k1":0,...}: one object of count distinct keys.
inline std::string distinct_keys(std::size_t count) {
    std::string text = "{";
    for (std::size_t i = 0; i < count; ++i)
        text += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\":0";
    return text + "}";
}

// The distinct keys object of the most keys that fits in bytes.
inline std::string distinct_keys_of_size(std::size_t bytes) {
    std::string text = "{";
    for (std::size_t i = 0;; ++i) {
        const std::string member = (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\":0";
        if (text.size() + member.size() + 1 > bytes)
            return text + "}";
        text += member;
    }
}

// An answer of questions as a model writes them, about bytes long.
inline std::string ordinary_answer(std::size_t bytes) {
    const std::string question =
        R"({"question":"Which river flows through the capital of France?","answers":)"
        R"(["The Seine","The Loire","The Rhone","The Garonne"],"correct":true})";
    std::string text = R"({"questions":[)";
    text.reserve(bytes + question.size());
    while (text.size() + question.size() + 3 < bytes)
        text += (text.back() == '[' ? "" : ",") + question;
    return text + "]}";
}

} // namespace hostile_json
