#include "WheelGuard.h"

#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QWidget>

namespace {

bool is_box(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object);
}

// A box keeps click and Tab focus but not the focus a wheel turn would give it.
void refuse_wheel_focus(QWidget* widget) {
    if (is_box(widget) && widget->focusPolicy() == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
}

} // namespace

void WheelGuard::protect(QWidget* root) {
    new WheelGuard(root);
}

WheelGuard::WheelGuard(QWidget* root)
    : QObject(root) {
    watch_tree(root);
}

void WheelGuard::watch_tree(QWidget* top) {
    // An editor placed in a window keeps its own guard; a second filter would only repeat it.
    if (top != parent() && top->findChild<WheelGuard*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    watch(top);
    for (QObject* child : top->children())
        if (child->isWidgetType())
            watch_tree(static_cast<QWidget*>(child));
}

void WheelGuard::watch(QWidget* widget) {
    widget->installEventFilter(this);
    refuse_wheel_focus(widget);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded:
        // A child made with its parent given is only a QWidget yet; its polish, before it is
        // first shown, tells what it became.
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType())
            watch_tree(static_cast<QWidget*>(child));
        break;
    case QEvent::Polish:
        refuse_wheel_focus(static_cast<QWidget*>(watched));
        break;
    case QEvent::Wheel:
        if (is_box(watched)) {
            event->ignore(); // unhandled, so Qt passes it on to the parents
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}
