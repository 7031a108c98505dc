#pragma once

#include <QString>
#include <QStringList>

// The "(*word*)" marks in which the AI and the drag the words editor write the words a learner
// has to find. The H5P players mark such a word as "*word*" and would show the brackets.
class WordMarks {
public:
    WordMarks() = delete;

    // The words marked "(*word*)" in text, in text order; a mark never spans a line break.
    static QStringList words(const QString& text);
    // text with every "(*word*)" written "*word*"; "(*a* *b*)" becomes "*a* *b*".
    static QString as_player_marks(const QString& text);
};
