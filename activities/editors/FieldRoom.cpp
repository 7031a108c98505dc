#include "FieldRoom.h"

#include "WidgetTreeFilter.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>

namespace {

int text_room(const QWidget& field) {
    return FieldRoom::characters * field.fontMetrics().averageCharWidth();
}

// The least width of a line edit shows one widest character inside the edit's frame and
// margins; a line edit keeps a further margin of 2 on each side of its text. A longer
// placeholder, which tells what the field is for, shows whole.
int line_edit_width(const QLineEdit& edit) {
    constexpr int text_margins = 2 * 2;
    const QFontMetrics metrics = edit.fontMetrics();
    const int room = std::max(text_room(edit), metrics.horizontalAdvance(edit.placeholderText()));
    return edit.minimumSizeHint().width() - metrics.maxWidth() + room + text_margins;
}

// The text's room, its document margins, the box's frame (its contents margins) and the scroll
// bar that long texts show.
int text_edit_width(const QTextEdit& edit) {
    const QMargins frame = edit.contentsMargins();
    return text_room(edit) + 2 * int(edit.document()->documentMargin()) + frame.left() +
           frame.right() + edit.verticalScrollBar()->sizeHint().width();
}

// The line edits inside spin boxes and combo boxes are theirs to size.
void keep_room(QWidget* widget) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (!qobject_cast<QAbstractSpinBox*>(edit->parent()) &&
            !qobject_cast<QComboBox*>(edit->parent()))
            edit->setMinimumWidth(line_edit_width(*edit));
    } else if (auto* box = qobject_cast<QTextEdit*>(widget)) {
        box->setMinimumWidth(text_edit_width(*box));
    }
}

// Style sheets set the fields' fonts and padding when they are polished, and again when the
// sheet changes; a box's frame follows its style in a change of its contents margins.
bool keep_room_on_change(QWidget* watched, QEvent* event) {
    static constexpr QEvent::Type changes[] = {QEvent::Polish, QEvent::FontChange,
                                               QEvent::StyleChange, QEvent::ContentsRectChange};
    if (std::ranges::find(changes, event->type()) != std::end(changes))
        keep_room(watched);
    return false;
}

} // namespace

void FieldRoom::keep(QWidget* root) {
    WidgetTreeFilter::install(root, QStringLiteral("field_room"), keep_room, keep_room_on_change);
}
