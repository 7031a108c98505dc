#pragma once

#include <QScrollArea>

// A resizable scroll area that, in the directions it fits, takes its content's whole size
// instead of scrolling: an editor page keeps one vertical scroll bar, its tab's, however many
// areas of rows the tab holds.
class ContentScrollArea : public QScrollArea {
    Q_OBJECT

public:
    // Takes content as its widget; fitted are the directions without a scroll bar.
    ContentScrollArea(QWidget* content, Qt::Orientations fitted);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // Fitted in height, the area is as high as its content is at the area's width: lines that
    // wrap in a narrow editor make the rows taller.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize fitted(QSize size, QSize (QWidget::*hint)() const) const;
    // The content's size with the frame and the scroll bar that may show beside it.
    QSize framed(QSize content) const;

    const Qt::Orientations fitted_;
};
