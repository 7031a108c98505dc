#pragma once

#include <QStringList>

// Lays out a crossword's answers by the crossword player's rules, to learn before a package is
// written whether the player can place them all. The player puts the longest answer across or
// down in the middle of a grid of 100 by 100 cells, then each other answer, longest first, where
// it crosses a cell holding the same character (one UTF-16 unit, as the player compares them),
// never running on from another answer's end, nor alongside one except where they cross, nor
// over an answer that holds it whole. Answers that find no place are tried again after the others
// until a round places none; a whole layout is tried anew up to 200 times, with random choices.
// The layout here makes the same kinds of choices from a fixed seed, so the same answers always
// get the same verdict, within a bound on its work.
class CrosswordLayout {
public:
    static constexpr int grid_size = 100;
    static constexpr int attempts = 200;
    // Steps of work over all attempts, about a tenth of a second: all 200 attempts at 50 words of
    // ordinary length fit within it.
    static constexpr long long work_bound = 40'000'000;

    // The answers left over by the attempt that placed the most; empty when one placed them all.
    // All but the longest when the work bound ends the first attempt. With less work the attempts
    // are the same, and fewer.
    static QStringList unplaced(const QStringList& answers, long long work = work_bound);
};
