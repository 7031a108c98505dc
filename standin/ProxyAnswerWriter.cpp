#include "ProxyAnswerWriter.h"

#include "ActivityAnswers.h"

#include <sstream>

std::string ProxyAnswerWriter::answer(const std::string& prompt) const {
    if (auto activity_answer = ActivityAnswers::answer_for(prompt))
        return *activity_answer;
    std::istringstream words(prompt);
    std::string word;
    int count = 0;
    while (words >> word)
        ++count;
    return "Stand-in answer to a prompt of " + std::to_string(count) + " words: " + prompt;
}
