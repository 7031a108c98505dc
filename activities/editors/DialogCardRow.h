#pragma once

class QFrame;
class QTextEdit;

// One card of the dialog cards editor: the text of its front and of its back.
struct DialogCardRow {
    QFrame* frame = nullptr;
    QTextEdit* front = nullptr;
    QTextEdit* back = nullptr;

    // The row numbered from 1, with its default contents.
    static DialogCardRow create(int number);
};
