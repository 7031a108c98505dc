#pragma once

#include "JsonValue.h"

#include <QString>

// The crossword player's rules for the words of a crossword record, checked before its package
// is written, so that a crossword the player cannot build is never exported. The player drops a
// word without an answer or a clue, needs at least two words, and lays out the answers in upper
// case (ß as ẞ) on a grid of 100 by 100 cells, each crossing another (CrosswordLayout). An answer
// used twice is refused as well: its clues could not tell the student which is which.
class CrosswordWords {
public:
    // Longest answer in UTF-16 units, as the player counts the cells of its grid.
    static constexpr qsizetype longest_answer = 100;

    // Empty when the player can lay out every word of record; otherwise what the teacher must
    // change, naming the words.
    static QString problems(const Json& record);

    // An answer as the player lays it out, from the text the teacher typed.
    static QString player_answer(const QString& typed);
};
