#pragma once

#include <QLayout>
#include <QStringList>
#include <QWidget>

// Widgets left out of their layout: a child of a widget that lays out its children, not hidden
// but without a place in that layout, sits over the others at the parent's corner at whatever
// size it has. Pages not shown (another tab's, say) count as well.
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

} // namespace stray_widgets
