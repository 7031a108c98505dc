#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs an action once a widget has been painted for the first time: from the event loop, after
// that paint, so the widget is on the screen before the action starts. The watcher is a child of
// the widget; when the widget goes first, the action never runs.
class AfterFirstPaint : public QObject {
    Q_OBJECT

public:
    static void run(QWidget& widget, std::function<void()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AfterFirstPaint(QWidget& widget, std::function<void()> action);

    std::function<void()> action_;
};
