#pragma once

class QWidget;

// Keeps the mouse wheel from changing a combo box or spin box: over a box the wheel scrolls the
// area around it, focused or not, so scrolling a long column or editor never turns a choice it
// passes over. A box picked with the mouse keeps the focus, and the wheel cannot tell the user
// meant to change it. The keyboard still changes a focused box; the wheel never focuses one.
class WheelGuard {
public:
    // Guards every box in root's widget tree, those made later included. The guard is a child of
    // root and lives as long as it.
    static void protect(QWidget* root);
};
