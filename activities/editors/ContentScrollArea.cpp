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
    return fitted(QScrollArea::minimumSizeHint());
}

QSize ContentScrollArea::sizeHint() const {
    return fitted(QScrollArea::sizeHint());
}

// In the fitted directions: the content's least width and the height it asks for, so that no
// row is squeezed.
QSize ContentScrollArea::fitted(QSize size) const {
    if (!widget())
        return size;
    const QSize least = widget()->minimumSizeHint();
    const QSize content =
        framed(QSize(least.width(), std::max(least.height(), widget()->sizeHint().height())));
    if (fitted_.testFlag(Qt::Horizontal))
        size.setWidth(content.width());
    if (fitted_.testFlag(Qt::Vertical))
        size.setHeight(content.height());
    return size;
}

bool ContentScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
