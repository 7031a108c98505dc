#pragma once

#include <string>

// JSON text nested levels deep, objects and arrays taking turns from the outside in:
// {"k":[{"k":[...1...]}]}.
inline std::string nested_json(int levels) {
    std::string opening;
    std::string closing;
    for (int level = 0; level < levels; ++level) {
        const bool object = level % 2 == 0;
        opening += object ? R"({"k":)" : "[";
        closing += object ? "}" : "]";
    }
    return opening + "1" + std::string(closing.rbegin(), closing.rend());
}

// Arrays nested levels deep, as a hostile peer sends them: [[[...]]].
inline std::string nested_arrays(int levels) {
    return std::string(std::size_t(levels), '[') + std::string(std::size_t(levels), ']');
}

// Far beyond any bound: copying, comparing or writing such a value recursively ends the process.
constexpr int hostile_depth = 100'000;
