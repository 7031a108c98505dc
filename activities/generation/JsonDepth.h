#pragma once

#include "JsonValue.h"

#include <string>

// The deepest nesting of arrays and objects that answers and records may have. No real one comes
// near it, and the JSON writer and every walk over a value recurse once per level.
class JsonDepth {
public:
    // Levels of arrays and objects: a top-level object is level 1.
    static constexpr int largest = 64;

    // text parsed as one JSON text. Throws Json::parse_error when it is not valid JSON and
    // std::runtime_error when it nests deeper than largest; the parse stops at that level.
    static Json parse(const std::string& text);

    // Throws std::runtime_error when value nests deeper than largest. Never recurses deeper.
    static void check(const Json& value);
};
