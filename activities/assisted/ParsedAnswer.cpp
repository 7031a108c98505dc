/*
 * Keeps either the parsed value or the captured exception of one parse, so the failure is rethrown
 * on whichever thread calls take.
 */
#include "ParsedAnswer.h"

#include "AnswerCleaner.h"

#include <utility>

Json ParsedAnswer::of(const Json& result) {
    if (!result.is_string())
        return result;
    return AnswerCleaner::parse(QString::fromStdString(result.get<std::string>()));
}

void ParsedAnswer::parse(const Json& result) {
    try {
        value_ = of(result);
    } catch (...) {
        failure_ = std::current_exception();
    }
}

Json ParsedAnswer::take() {
    // take empties what it hands back, so a second call yields Json() rather than the same value
    // or failure again.
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
    return std::exchange(value_, Json());
}
