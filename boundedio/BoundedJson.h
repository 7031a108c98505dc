#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string_view>

// The one parse of JSON text from outside the program: a service's reply, a client's request
// body, a model's answer. Copying, comparing and writing a value recurse once per level of
// nesting, so a text nested deeper than largest_depth is refused while it is read: no deeper
// value is ever built. Linear in the length of the text.
class BoundedJson {
public:
    BoundedJson() = delete;

    // Levels of arrays and objects: a top-level object is level 1. No real reply, request or
    // record comes near it.
    static constexpr int largest_depth = 64;

    // What parse throws for a text nested deeper than largest_depth.
    class TooDeep : public std::runtime_error {
    public:
        TooDeep();
    };

    // text as one JSON value. Throws nlohmann::ordered_json::exception when it is not one valid
    // JSON text in UTF-8 (a parse_error, or an out_of_range for a number beyond a double), and
    // TooDeep when it nests deeper than largest_depth.
    static nlohmann::ordered_json parse(std::string_view text);

    // The same parse, every failure given as a discarded value (is_discarded()).
    static nlohmann::ordered_json parse_or_discarded(std::string_view text);
};
