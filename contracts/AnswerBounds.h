#pragma once

#include <QtGlobal>

// The bounds an AI answer's texts are held to: the program refuses an answer past any of them,
// and the stand-in drafts its answers within them.
class AnswerBounds {
public:
    // The longest text, in UTF-16 units as a field counts them, for each kind of field: a line
    // (a word, a clue, a choice, a feedback), a text box (a question, a card side, a task
    // description) and the text of a whole exercise (to drag, mark or fill words in). Far beyond
    // what a player shows usefully, and short enough that an editor of fifty rows fills at once:
    // a text box lays out a word in time that grows with the square of its length.
    static constexpr qsizetype longest_line = 250;
    static constexpr qsizetype longest_box_text = 1'000;
    static constexpr qsizetype longest_exercise_text = 10'000;
    // The most emoji the texts of an answer hold, each code point that a colour emoji font may
    // draw counted, as Unicode's emoji data marks them: the layout decodes the picture of each
    // such glyph anew, at a hundred times a letter's cost, so that all of them in one text box
    // hold the window about 100 ms.
    static constexpr qsizetype most_emoji = 150;
};
