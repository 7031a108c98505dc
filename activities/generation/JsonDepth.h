#pragma once

#include "BoundedJson.h"
#include "JsonValue.h"

// The depth bound of JSON text from outside held by records and answers the program builds: the
// JSON writer and every walk over a value recurse once per level.
class JsonDepth {
public:
    // Levels of arrays and objects: a top-level object is level 1.
    static constexpr int largest = BoundedJson::largest_depth;

    // Throws BoundedJson::TooDeep when value nests deeper than largest. Never recurses deeper.
    static void check(const Json& value);
};
