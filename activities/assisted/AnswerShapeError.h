#pragma once

#include <stdexcept>

// An answer whose overall shape the editor cannot use; shown as a warning, not as a failure.
class AnswerShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
