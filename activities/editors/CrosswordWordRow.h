#pragma once

class QComboBox;
class QFrame;
class QLineEdit;

// One word of the crossword editor: its answer, its clue and its orientation.
struct CrosswordWordRow {
    QFrame* frame = nullptr;
    QLineEdit* answer = nullptr;
    QLineEdit* clue = nullptr;
    QComboBox* orientation = nullptr;

    // The row numbered from 1, with its default contents.
    static CrosswordWordRow create(int number);
};
