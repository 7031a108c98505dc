#pragma once

class QWidget;

// Keeps every one-line field of a widget tree, those made later included, showing the start of
// its text whenever the program sets it: a default, an answer's text, a row made anew. A field
// shows the part around its cursor, and a text set leaves the cursor at its end, which in a
// narrow editor hid the start the teacher reads first. The field the user is in, and a field as it
// handles the user's keys, mouse or dropped text, keep their cursor where the user puts it.
class TextStarts {
public:
    // The keeper is a child of root and lives as long as it.
    static void keep(QWidget* root);
};
