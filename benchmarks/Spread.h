#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

// The minimum, median and maximum of some runs' figures.
struct Spread {
    double min;
    double median;
    double max;
};

inline Spread spread_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

// Reports values as the counters <name>_min<unit>, <name>_median<unit> and <name>_max<unit>.
inline void report(benchmark::State& state, const std::string& name, std::vector<double> values,
                   const std::string& unit = {}) {
    const Spread spread = spread_of(std::move(values));
    state.counters[name + "_min" + unit] = spread.min;
    state.counters[name + "_median" + unit] = spread.median;
    state.counters[name + "_max" + unit] = spread.max;
}
