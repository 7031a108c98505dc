#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string_view>

// The one parse of JSON text from outside the program: a service's reply, a client's request
// body, a model's answer. Copying, comparing and writing a value recurse once per level of
// nesting, so a text nested deeper than largest_depth is refused while it is read: no deeper
// value is ever built. Each value built costs far more than the bytes that wrote it ("{}" is a
// whole object), so a text holding more than largest_values values is refused as soon as it
// passes them. Linear in the length of the text, however many members an object has and however
// the sender chose their keys; a key repeated in one object keeps its first place and takes the
// last value, as a plain parse does.
class BoundedJson {
public:
    BoundedJson() = delete;

    // Levels of arrays and objects: a top-level object is level 1. No real reply, request or
    // record comes near it.
    static constexpr int largest_depth = 64;

    // Values of every kind, arrays and objects included. The largest answer an editor takes
    // (fifty questions of seven choices) holds about 2,400; replies and requests far fewer.
    static constexpr int largest_values = 20'000;

    // What parse throws for a text beyond one of the bounds.
    class Refused : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // A text nested deeper than largest_depth.
    class TooDeep : public Refused {
    public:
        TooDeep();
    };

    // A text holding more than largest_values values.
    class TooManyValues : public Refused {
    public:
        TooManyValues();
    };

    // text as one JSON value. Throws nlohmann::ordered_json::exception when it is not one valid
    // JSON text in UTF-8 (a parse_error, or an out_of_range for a number beyond a double),
    // TooDeep when it nests deeper than largest_depth and TooManyValues when it holds more than
    // largest_values values.
    static nlohmann::ordered_json parse(std::string_view text);

    // The same parse, every failure given as a discarded value (is_discarded()).
    static nlohmann::ordered_json parse_or_discarded(std::string_view text);
};
