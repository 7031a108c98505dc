#include "WheelGuard.h"

#include "WidgetTreeFilter.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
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

bool pass_wheel_on(QWidget* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Polish:
        refuse_wheel_focus(watched);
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

} // namespace

void WheelGuard::protect(QWidget* root) {
    WidgetTreeFilter::install(root, QStringLiteral("wheel_guard"), refuse_wheel_focus,
                              pass_wheel_on);
}
