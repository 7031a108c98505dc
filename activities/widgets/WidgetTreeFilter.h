#pragma once

#include <QObject>
#include <QString>

class QEvent;
class QWidget;

// An event filter on every widget of a tree, those made later included (rows added when an item
// count grows): each widget goes to watch when the filter first sees it, and each of its events
// to filter, which tells whether the event stops there.
class WidgetTreeFilter : public QObject {
    Q_OBJECT

public:
    using Watch = void (*)(QWidget* widget);
    using Filter = bool (*)(QWidget* watched, QEvent* event);

    // Filters root's tree. The filter is a child of root and lives as long as it. A tree placed
    // inside another, such as an editor in a window, keeps its own filter of a name; the outer
    // one of that name leaves it out.
    static void install(QWidget* root, const QString& name, Watch watch, Filter filter);

private:
    WidgetTreeFilter(QWidget* root, const QString& name, Watch watch, Filter filter);

    void watch_tree(QWidget* top);
    bool has_own_filter(const QWidget* top) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    const Watch watch_;
    const Filter filter_;
};
