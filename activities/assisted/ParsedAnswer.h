#pragma once

#include "JsonValue.h"

#include <exception>

// The parse of a generation's result made on the request thread, right after the prompt builder:
// a text result (the model's own text) can be as long as a reply is, and its parse is no work for
// the window's thread. The result slot takes the value, or the failure, once the thread's
// finished signal has arrived; nothing else touches it between the two.
class ParsedAnswer {
public:
    // A text result cleaned and parsed; any other result as it is. Throws what the parse throws.
    static Json of(const Json& result);

    // Parses result and keeps the value or the failure.
    void parse(const Json& result);
    // The value kept by parse; throws the failure kept instead.
    Json take();

private:
    Json value_;
    std::exception_ptr failure_;
};
