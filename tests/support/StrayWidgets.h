#pragma once

#include <QApplication>
#include <QLayout>
#include <QSet>
#include <QStringList>
#include <QWidget>

// Widgets left out of their layout. A child of a widget that lays out its children, not hidden
// but without a place in that layout, sits over the others at the parent's corner at whatever
// size it has; pages not shown (another tab's, say) count as well. A widget made without a parent
// for a layout that never takes it keeps none, and shows nowhere.
namespace stray_widgets {

// Whether layout, or a layout inside it, holds widget.
inline bool holds(const QLayout& layout, const QWidget* widget) {
    for (int index = 0; index < layout.count(); ++index) {
        QLayoutItem* item = layout.itemAt(index);
        if (item->widget() == widget || (item->layout() && holds(*item->layout(), widget)))
            return true;
    }
    return false;
}

// The stray widgets inside root, by class and text (of a label, a button or a field).
inline QStringList of(const QWidget& root) {
    QStringList stray;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        const QWidget* parent = widget->parentWidget();
        if (widget->isWindow() || widget->isHidden() || !parent->layout() ||
            holds(*parent->layout(), widget))
            continue;
        stray << QStringLiteral("%1 \"%2\" in %3")
                     .arg(QLatin1String(widget->metaObject()->className()),
                          widget->property("text").toString(),
                          QLatin1String(parent->metaObject()->className()));
    }
    return stray;
}

// Notes the widgets without a parent there are, so that those made later show.
class Orphans {
public:
    Orphans() {
        for (QWidget* window : QApplication::topLevelWidgets())
            before_.insert(window);
    }

    // The widgets without a parent made since, but for the one expected, by class and text.
    QStringList besides(const QWidget& expected) const {
        QStringList orphans;
        for (const QWidget* window : QApplication::topLevelWidgets())
            if (window != &expected && !window->parentWidget() && !before_.contains(window))
                orphans << QStringLiteral("%1 \"%2\"")
                               .arg(QLatin1String(window->metaObject()->className()),
                                    window->property("text").toString());
        return orphans;
    }

private:
    QSet<const QWidget*> before_;
};

} // namespace stray_widgets
