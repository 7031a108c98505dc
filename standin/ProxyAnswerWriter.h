#pragma once

#include <string>

// Writes the generated text that the stand-in proxy answers to a prompt: for the program's own
// activity prompts what a model would answer, for anything else a plain text. The same prompt
// always gets the same answer, so tests can tell what it will be.
class ProxyAnswerWriter {
public:
    std::string answer(const std::string& prompt) const;
};
