#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWidget>

#include <algorithm>

// The buttons, check boxes and labels of a shown window whose text does not show whole: wider
// than the room the widget gives it, or hidden at the side by a widget around it, be it the
// viewport of a scroll area.
namespace cut_texts {

// The room a button gives its text and icon, as its style lays them out.
inline int room_of(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
}

inline int text_width(const QPushButton& button) {
    const int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
    return button.fontMetrics().horizontalAdvance(button.text()) + icon;
}

// The width of widget that the widgets around it, up to window, leave in sight.
inline int width_in_sight(const QWidget& widget, const QWidget& window) {
    int left = 0;
    int right = widget.width();
    for (const QWidget* inner = &widget; inner != &window; inner = inner->parentWidget()) {
        left += inner->x();
        right += inner->x();
        left = std::max(left, 0);
        right = std::min(right, inner->parentWidget()->width());
    }
    return std::max(right - left, 0);
}

inline int room_of(const QCheckBox& box) {
    QStyleOptionButton option;
    option.initFrom(&box);
    option.text = box.text();
    return box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box).width();
}

inline int text_width(const QAbstractButton& button) {
    return button.fontMetrics().horizontalAdvance(button.text());
}

inline int text_width(const QLabel& label) {
    int widest = 0;
    for (const QString& line : label.text().split(QLatin1Char('\n')))
        widest = std::max(widest, label.fontMetrics().horizontalAdvance(line));
    return widest;
}

inline QString described(const QWidget& widget, const QString& text, int needed, int room) {
    return QStringLiteral("%1 \"%2\": needs %3, has %4")
        .arg(QLatin1String(widget.metaObject()->className()), text)
        .arg(needed)
        .arg(room);
}

inline QStringList of(const QWidget& window) {
    QStringList cut;
    const auto check = [&](const QWidget& widget, const QString& text, int needed, int room) {
        if (!widget.isVisibleTo(&window) || text.isEmpty())
            return;
        if (needed > room)
            cut << described(widget, text, needed, room);
        if (width_in_sight(widget, window) < widget.width())
            cut << described(widget, text, widget.width(), width_in_sight(widget, window));
    };
    for (const QPushButton* button : window.findChildren<QPushButton*>())
        check(*button, button->text(), text_width(*button), room_of(*button));
    for (const QCheckBox* box : window.findChildren<QCheckBox*>())
        check(*box, box->text(), text_width(*box), room_of(*box));
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (!label->wordWrap() && label->textFormat() != Qt::RichText)
            check(*label, label->text(), text_width(*label), label->contentsRect().width());
    return cut;
}

// The data of a test that looks at a window at the sizes users run it at, in either theme:
// columns size (QSize) and dark (bool).
inline void add_sizes_and_themes() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    for (const QSize size : {QSize(800, 600), QSize(1024, 768), QSize(1920, 1080)})
        for (const bool dark : {false, true})
            QTest::addRow("%dx%d %s", size.width(), size.height(), dark ? "dark" : "light")
                << size << dark;
}

} // namespace cut_texts
