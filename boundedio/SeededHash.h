#pragma once

#include <cstddef>
#include <string_view>

// The hash of text from outside, for the hash tables it keys. A hash anyone can compute, such as
// std::hash, lets a sender choose any number of keys that share one hash, and each key then costs
// a search of all the others; this one takes a seed drawn from the system's random source once in
// each process, whatever its environment says.
struct SeededHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const;
};
