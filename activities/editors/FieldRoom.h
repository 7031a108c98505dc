#pragma once

class QWidget;

// Keeps room for fifteen average characters of its font, and a one-line field's whole
// placeholder, in every one-line field and multi-line box of a widget tree, those made later
// included: a narrow editor puts a field below its label, or on a line of its own, before it
// squeezes the field until words break in the middle.
class FieldRoom {
public:
    static constexpr int characters = 15;

    // The keeper is a child of root and lives as long as it.
    static void keep(QWidget* root);
};
