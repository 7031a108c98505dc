#pragma once

// Turning the mouse wheel over a widget as a user does, and reading what it changed.

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSpontaneKeyEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

namespace wheel_checks {

inline bool is_box(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object);
}

// Every combo box and spin box in root's tree.
inline QList<QWidget*> boxes_in(const QWidget& root) {
    QList<QWidget*> boxes;
    for (QWidget* widget : root.findChildren<QWidget*>())
        if (is_box(widget))
            boxes.append(widget);
    return boxes;
}

inline QString value_of(const QWidget* box) {
    if (const auto* combo = qobject_cast<const QComboBox*>(box))
        return combo->currentText();
    return qobject_cast<const QAbstractSpinBox*>(box)->text();
}

// A name for failure messages: the box's class and where it sits in its window.
inline QString name_of(const QWidget* box) {
    const QPoint at = box->mapTo(box->window(), QPoint());
    return QStringLiteral("%1 at (%2, %3)")
        .arg(QString::fromLatin1(box->metaObject()->className()))
        .arg(at.x())
        .arg(at.y());
}

// The scroll areas around widget, the innermost first.
inline QList<QAbstractScrollArea*> scroll_areas_around(const QWidget* widget) {
    QList<QAbstractScrollArea*> areas;
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(parent))
            areas.append(area);
    return areas;
}

inline QList<int> scroll_positions_around(const QWidget* widget) {
    QList<int> positions;
    for (const QAbstractScrollArea* area : scroll_areas_around(widget))
        positions.append(area->verticalScrollBar()->value());
    return positions;
}

// Makes every tab page holding box current and scrolls every area around it to show it.
inline void bring_into_view(QWidget* box) {
    for (QWidget* parent = box; parent->parentWidget(); parent = parent->parentWidget())
        if (auto* pages = qobject_cast<QStackedWidget*>(parent->parentWidget()))
            pages->setCurrentWidget(parent);
    // Lays out the pages just shown; each area around a tab's rows passes their new size on to
    // the area around it in an event round of its own.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::processEvents();
    for (QAbstractScrollArea* area : scroll_areas_around(box))
        if (auto* scroll = qobject_cast<QScrollArea*>(area))
            scroll->ensureWidgetVisible(box, 0, 0);
    QCoreApplication::processEvents();
}

// One notch (+1 away from the user, -1 towards) over the middle of box, delivered as the window
// system delivers it: spontaneous, to the window, which hands it to the widget under the pointer.
inline void turn_wheel_over(const QWidget* box, int notches) {
    QWidget* window = box->window();
    const QPointF at = box->mapTo(window, box->rect().center());
    QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // Only a spontaneous wheel event climbs to the parents; sendEvent would clear the mark.
    qApp->notify(window->windowHandle(), &wheel);
}

// Whether the pointer over box's middle is over box (not hidden by another widget).
inline bool pointer_reaches(const QWidget* box) {
    const QWidget* under = box->window()->childAt(box->mapTo(box->window(), box->rect().center()));
    return under == box || box->isAncestorOf(under);
}

// The notch that moves box to another value: a box at its end can only go back.
inline int changing_notch(const QWidget* box) {
    if (const auto* combo = qobject_cast<const QComboBox*>(box))
        return combo->currentIndex() + 1 < combo->count() ? -1 : 1;
    const auto* spin = qobject_cast<const QSpinBox*>(box);
    return spin && spin->value() == spin->maximum() ? -1 : 1;
}

// The arrow key that moves box as changing_notch does, then the other one back: a focused box
// takes both.
inline void check_keys_change(QWidget* box) {
    const QString value = value_of(box);
    const bool up = changing_notch(box) > 0;
    QTest::keyClick(box, up ? Qt::Key_Up : Qt::Key_Down);
    QVERIFY2(value_of(box) != value, qPrintable(name_of(box)));
    QTest::keyClick(box, up ? Qt::Key_Down : Qt::Key_Up);
    QVERIFY2(value_of(box) == value, qPrintable(name_of(box)));
}

} // namespace wheel_checks
