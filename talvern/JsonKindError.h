#pragma once

#include "JsonValue.h"

#include <stdexcept>
#include <string>

// A JSON value of another kind than the one its reader needs, such as an array where a reply
// object belongs.
class JsonKindError : public std::invalid_argument {
public:
    // subject names what was read, expected the kind it must be ("a JSON object").
    JsonKindError(const std::string& subject, const std::string& expected, const Json& found);
};
