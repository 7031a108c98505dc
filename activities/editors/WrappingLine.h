#pragma once

#include <QLayout>
#include <QList>

// Widgets side by side in their order, going on in a new line wherever the next one would not
// fit: in a narrow editor a line of check boxes wraps instead of cutting their texts, and a line
// of fields puts each on a line of its own instead of squeezing them. Widgets that expand
// sideways, such as fields, share the room their line leaves.
class WrappingLine : public QLayout {
public:
    WrappingLine() = default;
    ~WrappingLine() override;
    WrappingLine(const WrappingLine&) = delete;
    WrappingLine& operator=(const WrappingLine&) = delete;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in rect, or only measures when placing is false; the height used.
    int arrange(const QRect& rect, bool placing) const;
    // Places one line's items from top_left on, widened to fill width and centred in the line's
    // height; the line's height.
    int place_line(const QList<QLayoutItem*>& line, QPoint top_left, int width, bool placing) const;

    QList<QLayoutItem*> items_;
};
