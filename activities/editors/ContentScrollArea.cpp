#include "ContentScrollArea.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

ContentScrollArea::ContentScrollArea(QWidget* content, Qt::Orientations fitted)
    : fitted_(fitted) {
    setWidgetResizable(true);
    setWidget(content);
    if (fitted.testFlag(Qt::Horizontal))
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (fitted.testFlag(Qt::Vertical))
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    else // scrolls before its content is squeezed below the height it asks for
        content->setSizePolicy(content->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    // Rows added or removed change the size the area asks of the layout around it.
    content->installEventFilter(this);
}

QSize ContentScrollArea::framed(QSize content) const {
    const int frame = 2 * frameWidth();
    content += QSize(frame, frame);
    if (!fitted_.testFlag(Qt::Vertical))
        content.rwidth() += verticalScrollBar()->sizeHint().width();
    if (!fitted_.testFlag(Qt::Horizontal))
        content.rheight() += horizontalScrollBar()->sizeHint().height();
    return content;
}

QSize ContentScrollArea::minimumSizeHint() const {
    return fitted(QScrollArea::minimumSizeHint(), &QWidget::minimumSizeHint);
}

QSize ContentScrollArea::sizeHint() const {
    return fitted(QScrollArea::sizeHint(), &QWidget::sizeHint);
}

// In the fitted directions: the content's width as hint says, and the height it asks for, so
// that no row is squeezed. Content whose height follows its width asks for more through
// heightForWidth where it is narrow; its hints give the height at its preferred width.
QSize ContentScrollArea::fitted(QSize size, QSize (QWidget::*hint)() const) const {
    if (!widget())
        return size;
    const int asked = widget()->sizeHint().height();
    const int least = widget()->minimumSizeHint().height();
    const int height = widget()->hasHeightForWidth() ? asked : std::max(least, asked);
    const QSize content = framed(QSize((widget()->*hint)().width(), height));
    if (fitted_.testFlag(Qt::Horizontal))
        size.setWidth(content.width());
    if (fitted_.testFlag(Qt::Vertical))
        size.setHeight(content.height());
    return size;
}

bool ContentScrollArea::hasHeightForWidth() const {
    return fitted_.testFlag(Qt::Vertical) && widget() && widget()->hasHeightForWidth();
}

int ContentScrollArea::heightForWidth(int width) const {
    const QSize frame = framed(QSize(0, 0));
    return widget()->heightForWidth(width - frame.width()) + frame.height();
}

bool ContentScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
