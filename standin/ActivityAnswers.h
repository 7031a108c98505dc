#pragma once

#include <optional>
#include <string>

// What a language model would answer to one of the program's nine activity prompts: a JSON
// object of the shape the prompt asks for, with the requested number of items, made from the
// lesson text inside the prompt and wrapped in a ```json fence. The same prompt always gets the
// same answer.
class ActivityAnswers {
public:
    // No value when the prompt is none of the nine.
    static std::optional<std::string> answer_for(const std::string& prompt);
};
