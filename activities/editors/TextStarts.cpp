#include "TextStarts.h"

#include "WidgetTreeFilter.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace {

const char* const kept_property = "text_start_kept";
const char* const user_input_property = "text_start_user_input";

// The line edits inside spin boxes and combo boxes show what their box holds.
QLineEdit* own_line_field(QWidget* widget) {
    auto* field = qobject_cast<QLineEdit*>(widget);
    if (!field || qobject_cast<QAbstractSpinBox*>(field->parent()) ||
        qobject_cast<QComboBox*>(field->parent()))
        return nullptr;
    return field;
}

// Only the program moves the cursor of a field the user is not in, outside the user's own input.
void show_start(QLineEdit* field) {
    if (!field->hasFocus() && !field->property(user_input_property).toBool())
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

// The events in which a field moves its cursor for the user: keys, an input method, the mouse,
// text dragged over it or dropped on it.
bool is_user_input(QEvent::Type type) {
    static constexpr QEvent::Type inputs[] = {QEvent::KeyPress,         QEvent::InputMethod,
                                              QEvent::MouseButtonPress, QEvent::MouseButtonDblClick,
                                              QEvent::MouseMove,        QEvent::DragEnter,
                                              QEvent::DragMove,         QEvent::Drop};
    return std::ranges::find(inputs, type) != std::end(inputs);
}

// The field handles the event after this filter; what it does then is the user's until the event
// loop turns again.
void mark_user_input(QWidget* widget) {
    if (!own_line_field(widget) || widget->property(user_input_property).toBool())
        return;
    widget->setProperty(user_input_property, true);
    QTimer::singleShot(0, widget, [widget] { widget->setProperty(user_input_property, false); });
}

bool keep_start_on_change(QWidget* watched, QEvent* event) {
    if (event->type() == QEvent::Polish)
        keep_start(watched);
    else if (is_user_input(event->type()))
        mark_user_input(watched);
    return false;
}

} // namespace

void TextStarts::keep(QWidget* root) {
    WidgetTreeFilter::install(root, QStringLiteral("text_starts"), keep_start,
                              keep_start_on_change);
}
