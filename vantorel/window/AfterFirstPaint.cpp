#include "AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

void AfterFirstPaint::run(QWidget& widget, std::function<void()> action) {
    new AfterFirstPaint(widget, std::move(action));
}

AfterFirstPaint::AfterFirstPaint(QWidget& widget, std::function<void()> action)
    : QObject(&widget)
    , action_(std::move(action)) {
    widget.installEventFilter(this);
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        // The paint is still going on: the action waits for the event loop, and goes with the
        // widget if that is deleted first.
        QTimer::singleShot(0, this, [this] {
            const std::function<void()> action = std::move(action_);
            deleteLater();
            action();
        });
    }
    return false;
}
