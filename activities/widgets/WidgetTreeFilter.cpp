/*
 * Puts one named event filter, owned by root, on root and each widget child below it, and extends
 * it to widgets added later through ChildAdded. A newly reached widget is handed to watch, and
 * each event of a filtered widget goes to filter. A subtree whose top already owns a filter of the
 * same name is skipped, together with its children.
 */
#include "WidgetTreeFilter.h"

#include <QChildEvent>
#include <QWidget>

void WidgetTreeFilter::install(QWidget* root, const QString& name, Watch watch, Filter filter) {
    (new WidgetTreeFilter(root, name, watch, filter))->watch_tree(root);
}

WidgetTreeFilter::WidgetTreeFilter(QWidget* root, const QString& name, Watch watch, Filter filter)
    : QObject(root)
    , watch_(watch)
    , filter_(filter) {
    setObjectName(name);
}

void WidgetTreeFilter::watch_tree(QWidget* top) {
    if (has_own_filter(top))
        return;
    top->installEventFilter(this);
    watch_(top);
    for (QObject* child : top->children())
        if (child->isWidgetType())
            watch_tree(static_cast<QWidget*>(child));
}

bool WidgetTreeFilter::has_own_filter(const QWidget* top) const {
    // Root itself is never skipped; without this test, the new filter, already root's direct child
    // of that name, would exclude its own root.
    return top != parent() &&
           top->findChild<WidgetTreeFilter*>(objectName(), Qt::FindDirectChildrenOnly);
}

bool WidgetTreeFilter::eventFilter(QObject* watched, QEvent* event) {
    // A child made with its parent given is only a QWidget yet; its polish, before it is first
    // shown, tells what it became.
    if (event->type() == QEvent::ChildAdded)
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType())
            watch_tree(static_cast<QWidget*>(child));
    return filter_(static_cast<QWidget*>(watched), event);
}
