/*
 * Builds the message "<subject> must be <expected>, not <found's type name>" for
 * std::invalid_argument.
 */
#include "JsonKindError.h"

JsonKindError::JsonKindError(const std::string& subject, const std::string& expected,
                             const Json& found)
    : std::invalid_argument(subject + " must be " + expected + ", not " + found.type_name()) {}
