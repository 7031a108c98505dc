#include "TextStarts.h"

#include "WidgetTreeFilter.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

const char* const kept_property = "text_start_kept";
const char* const dragged_over_property = "text_start_dragged_over";

// The line edits inside spin boxes and combo boxes show what their box holds.
QLineEdit* own_line_field(QWidget* widget) {
    auto* field = qobject_cast<QLineEdit*>(widget);
    if (!field || qobject_cast<QAbstractSpinBox*>(field->parent()) ||
        qobject_cast<QComboBox*>(field->parent()))
        return nullptr;
    return field;
}

// Without the focus or a drag over it, only the program moves a field's cursor.
void show_start(QLineEdit* field) {
    if (!field->hasFocus() && !field->property(dragged_over_property).toBool())
        field->setCursorPosition(0);
}

// A field made with its parent is seen before it is a line edit; its polish tells, after the
// texts set while it was made.
void keep_start(QWidget* widget) {
    QLineEdit* field = own_line_field(widget);
    if (!field || field->property(kept_property).toBool())
        return;
    field->setProperty(kept_property, true);
    show_start(field);
    QObject::connect(field, &QLineEdit::cursorPositionChanged, field,
                     [field] { show_start(field); });
}

void mark_drag(QWidget* widget, bool over) {
    if (own_line_field(widget))
        widget->setProperty(dragged_over_property, over);
}

bool keep_start_on_change(QWidget* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Polish:
        keep_start(watched);
        break;
    case QEvent::DragEnter:
        mark_drag(watched, true);
        break;
    case QEvent::DragLeave:
        mark_drag(watched, false);
        break;
    case QEvent::Drop:
        // The field puts the dropped text at the drop's place after this filter has run.
        QTimer::singleShot(0, watched, [watched] { mark_drag(watched, false); });
        break;
    default:
        break;
    }
    return false;
}

} // namespace

void TextStarts::keep(QWidget* root) {
    WidgetTreeFilter::install(root, QStringLiteral("text_starts"), keep_start,
                              keep_start_on_change);
}
