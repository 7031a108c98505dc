#pragma once

#include <QObject>

class QWidget;

// Keeps the mouse wheel from changing a combo box or spin box the user has not focused: over
// such a box the wheel scrolls the area around it, so scrolling a long editor never turns an
// answer. A box takes the wheel once focused by a click or Tab, never by the wheel itself.
class WheelGuard : public QObject {
    Q_OBJECT

public:
    // Guards every box in root's widget tree, those made later included (rows added when an item
    // count grows). The guard is a child of root and lives as long as it.
    static void protect(QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelGuard(QWidget* root);
    void watch_tree(QWidget* top);
    void watch(QWidget* widget);
};
