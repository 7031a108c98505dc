#pragma once

#include "CutTexts.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTextEdit>

// What a window's editor panel shows of its fields, page by page and tab by tab: one-line
// fields with room for 15 average characters and their whole placeholder, multi-line boxes with
// room for two whole lines of 15 average characters, every row whole, one vertical scroll bar
// at most, and every text whole.
namespace editor_panel {

// The width a line edit gives its text, inside its frame, padding and text margins.
inline int room_of(const QLineEdit& edit) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.hasFrame()
                           ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit)
                           : 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents =
        edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    constexpr int line_edit_margin = 2; // on each side, inside the contents
    return contents.width() - edit.textMargins().left() - edit.textMargins().right() -
           2 * line_edit_margin;
}

// A line edit of the editor's own: not the one inside a spin box or a combo box.
inline bool is_field(const QLineEdit& edit) {
    return !qobject_cast<const QAbstractSpinBox*>(edit.parent()) &&
           !qobject_cast<const QComboBox*>(edit.parent());
}

inline QString described(const QWidget& widget, const QString& what, int needed, int room) {
    return QStringLiteral("%1 %2: needs %3, has %4")
        .arg(QLatin1String(widget.metaObject()->className()), what)
        .arg(needed)
        .arg(room);
}

inline QStringList narrow_fields(const QWidget& window, const QWidget& panel) {
    QStringList narrow;
    for (const QLineEdit* edit : panel.findChildren<QLineEdit*>()) {
        if (!edit->isVisibleTo(&window) || !is_field(*edit))
            continue;
        const QFontMetrics metrics = edit->fontMetrics();
        const int room = room_of(*edit);
        const QString name = QStringLiteral("\"%1\"").arg(edit->text());
        if (room < 15 * metrics.averageCharWidth())
            narrow << described(*edit, name, 15 * metrics.averageCharWidth(), room);
        const int placeholder = metrics.horizontalAdvance(edit->placeholderText());
        if (placeholder > room)
            narrow << described(*edit, "placeholder \"" + edit->placeholderText() + '"',
                                placeholder, room);
    }
    for (const QTextEdit* edit : panel.findChildren<QTextEdit*>()) {
        if (!edit->isVisibleTo(&window))
            continue;
        const int needed = 15 * edit->fontMetrics().averageCharWidth();
        const int room = edit->viewport()->width() - 2 * int(edit->document()->documentMargin());
        if (room < needed)
            narrow << described(*edit, "\"" + edit->toPlainText().left(20) + '"', needed, room);
    }
    return narrow;
}

inline QStringList low_text_boxes(const QWidget& window, const QWidget& panel) {
    QStringList low;
    for (const QTextEdit* edit : panel.findChildren<QTextEdit*>()) {
        if (!edit->isVisibleTo(&window))
            continue;
        const int needed =
            2 * edit->fontMetrics().lineSpacing() + 2 * int(edit->document()->documentMargin());
        if (edit->viewport()->height() < needed)
            low << described(*edit, "\"" + edit->toPlainText().left(20) + '"', needed,
                             edit->viewport()->height());
    }
    return low;
}

// The scroll areas without a vertical scroll bar whose content is higher than they show: rows
// cut at the bottom.
inline QStringList short_areas(const QWidget& window, const QWidget& panel) {
    QStringList short_ones;
    for (const QScrollArea* area : panel.findChildren<QScrollArea*>())
        if (area->isVisibleTo(&window) &&
            area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
            area->widget()->height() > area->viewport()->height())
            short_ones << described(*area, "content", area->widget()->height(),
                                    area->viewport()->height());
    return short_ones;
}

// The vertical scroll bars of the scroll areas that hold parts of the page; a multi-line box
// scrolls its own text.
inline int vertical_bars(const QWidget& window, const QWidget& panel) {
    int bars = 0;
    for (const QScrollArea* area : panel.findChildren<QScrollArea*>())
        bars += area->verticalScrollBar()->isVisibleTo(&window);
    if (const auto* area = qobject_cast<const QScrollArea*>(&panel))
        bars += area->verticalScrollBar()->isVisibleTo(&window);
    return bars;
}

// Every page of stack on each of its tabs, laid out in window, with what it shows cut; panel
// is the stack or the scroll area around it.
inline QStringList cut_in_pages(const QWidget& window, QStackedWidget& stack,
                                const QWidget& panel) {
    QStringList cut;
    for (int page = 0; page < stack.count(); ++page) {
        stack.setCurrentIndex(page);
        auto* tabs = stack.widget(page)->findChild<QTabWidget*>();
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            // Each area around rows passes their new size on to the area around it in an event
            // round of its own.
            for (int round = 0; round < 8; ++round)
                QCoreApplication::processEvents();
            const QString where = QStringLiteral("page %1 tab %2: ").arg(page).arg(tab);
            QStringList found = cut_texts::of(window) + low_text_boxes(window, panel) +
                                short_areas(window, panel) + narrow_fields(window, panel);
            if (const int bars = vertical_bars(window, panel); bars > 1)
                found << QStringLiteral("%1 vertical scroll bars").arg(bars);
            for (const QString& problem : found)
                cut << where + problem;
        }
        tabs->setCurrentIndex(0);
    }
    return cut;
}

} // namespace editor_panel
