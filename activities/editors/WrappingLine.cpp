/*
 * Lays items out left to right and starts a new line when the next item would pass the available
 * width, so the height depends on the width. arrange serves both heightForWidth, which only
 * measures, and setGeometry, which places, so both use the same line breaks. place_line shares a
 * line's leftover width among horizontally expanding items and centres each item in the line's
 * height. The layout owns its items and deletes them when destroyed.
 */
#include "WrappingLine.h"

#include <QWidget>

#include <algorithm>

namespace {

// An item wider than the room is clamped to it, so it still fits alone on a line.
int item_width(const QLayoutItem* item, int room) {
    return std::min(item->sizeHint().width(), room);
}

bool grows(const QLayoutItem* item) {
    return item->expandingDirections().testFlag(Qt::Horizontal);
}

} // namespace

WrappingLine::~WrappingLine() {
    // takeAt returns null once items_ is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrappingLine::addItem(QLayoutItem* item) {
    items_.append(item);
}

int WrappingLine::count() const {
    return int(items_.size());
}

QLayoutItem* WrappingLine::itemAt(int index) const {
    // QList::value gives null for an index out of range.
    return items_.value(index);
}

QLayoutItem* WrappingLine::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations WrappingLine::expandingDirections() const {
    // The layout asks for no extra room itself; expansion is shared out inside each line.
    return {};
}

bool WrappingLine::hasHeightForWidth() const {
    return true;
}

int WrappingLine::heightForWidth(int width) const {
    // This only measures: the rect has zero height and placing is off.
    return arrange(QRect(0, 0, width, 0), false);
}

// As narrow as its widest item, each then on a line of its own.
QSize WrappingLine::minimumSize() const {
    QSize least;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty())
            least = least.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return least + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// All items on one line.
QSize WrappingLine::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        // The gap is added only between items, and a negative spacing counts as zero.
        width += item->sizeHint().width() + (width > 0 ? std::max(spacing(), 0) : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void WrappingLine::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrappingLine::arrange(const QRect& rect, bool placing) const {
    const QRect room = rect.marginsRemoved(contentsMargins());
    const int gap = std::max(spacing(), 0);
    int y = room.y();
    QList<QLayoutItem*> line;
    int line_width = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const int width = item_width(item, room.width());
        // The first item of a line always goes on it. With room 100, gap 6 and widths 40, 40, 30:
        // 40+6+40=86, then 86+6+30=122 exceeds 100, so the 30 starts a second line.
        if (!line.isEmpty() && line_width + gap + width > room.width()) {
            y += place_line(line, QPoint(room.x(), y), room.width(), placing) + gap;
            line.clear();
        }
        line_width = line.isEmpty() ? width : line_width + gap + width;
        line.append(item);
    }
    if (!line.isEmpty())
        y += place_line(line, QPoint(room.x(), y), room.width(), placing);
    // Returns the distance from the rect's top to the last line's bottom, plus the bottom margin;
    // the top margin is already in room.y().
    return y - rect.y() + contentsMargins().bottom();
}

int WrappingLine::place_line(const QList<QLayoutItem*>& line, QPoint top_left, int width,
                             bool placing) const {
    const int gap = std::max(spacing(), 0);
    // With width 100, gap 6 and items of 30 and 40 where only the second grows: spare is
    // 100-6-70=24, so the second item gets 64.
    int spare = width - gap * int(line.size() - 1);
    qsizetype growing = 0;
    int height = 0;
    for (const QLayoutItem* item : line) {
        spare -= item_width(item, width);
        growing += grows(item) ? 1 : 0;
        height = std::max(height, item->sizeHint().height());
    }
    int x = top_left.x();
    for (QLayoutItem* item : line) {
        int item_room = item_width(item, width);
        if (grows(item)) {
            // For example, a spare of 10 over three growing items gives 3, 3 and 4.
            const int share = spare / int(growing--); // the last takes what rounding left
            item_room += share;
            spare -= share;
        }
        // Centred in the line's height, as a check box beside a field in a row of boxes.
        const int item_height = item->sizeHint().height();
        if (placing)
            item->setGeometry(QRect(QPoint(x, top_left.y() + (height - item_height) / 2),
                                    QSize(item_room, item_height)));
        x += item_room + gap;
    }
    return height;
}
