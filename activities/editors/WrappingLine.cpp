#include "WrappingLine.h"

#include <QWidget>

#include <algorithm>

WrappingLine::~WrappingLine() {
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
    return items_.value(index);
}

QLayoutItem* WrappingLine::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations WrappingLine::expandingDirections() const {
    return {};
}

bool WrappingLine::hasHeightForWidth() const {
    return true;
}

int WrappingLine::heightForWidth(int width) const {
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
    int x = room.x();
    int y = room.y();
    int line_height = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint().boundedTo(QSize(room.width(), QWIDGETSIZE_MAX));
        if (x > room.x() && x + size.width() > room.right() + 1) {
            x = room.x();
            y += line_height + gap;
            line_height = 0;
        }
        if (placing)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap;
        line_height = std::max(line_height, size.height());
    }
    return y + line_height - rect.y() + contentsMargins().bottom();
}
