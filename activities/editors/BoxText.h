#pragma once

#include <QString>

class QTextEdit;

// Writes a whole text into a multi-line box at the cost of one layout of it.
class BoxText {
public:
    BoxText() = delete;

    // Replaces box's text with text, as plain text; the box's scroll bar policy is kept.
    static void replace(QTextEdit& box, const QString& text);
};
