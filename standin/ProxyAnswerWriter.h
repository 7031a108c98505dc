#pragma once

#include <string>

// Writes the generated text that the stand-in proxy answers to a prompt. The same prompt always
// gets the same answer, so tests can tell what it will be.
class ProxyAnswerWriter {
public:
    std::string answer(const std::string& prompt) const;
};
