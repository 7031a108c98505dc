#include "ProxyAnswerWriter.h"

#include <sstream>

std::string ProxyAnswerWriter::answer(const std::string& prompt) const {
    std::istringstream words(prompt);
    std::string word;
    int count = 0;
    while (words >> word)
        ++count;
    return "Stand-in answer to a prompt of " + std::to_string(count) + " words: " + prompt;
}
