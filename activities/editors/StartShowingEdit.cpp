#include "StartShowingEdit.h"

#include <QEvent>
#include <QScopedValueRollback>

#include <algorithm>
#include <iterator>

namespace {

// The events in which a field moves its cursor for the user: keys, an input method, the mouse,
// text dragged over it or dropped on it.
bool is_user_input(QEvent::Type type) {
    static constexpr QEvent::Type inputs[] = {QEvent::KeyPress,         QEvent::InputMethod,
                                              QEvent::MouseButtonPress, QEvent::MouseButtonDblClick,
                                              QEvent::MouseMove,        QEvent::DragEnter,
                                              QEvent::DragMove,         QEvent::Drop};
    return std::ranges::find(inputs, type) != std::end(inputs);
}

} // namespace

StartShowingEdit::StartShowingEdit(const QString& text, QWidget* parent)
    : QLineEdit(text, parent) {
    show_start();
    connect(this, &QLineEdit::cursorPositionChanged, this, &StartShowingEdit::show_start);
}

bool StartShowingEdit::event(QEvent* event) {
    const QScopedValueRollback handling(handling_user_input_,
                                        handling_user_input_ || is_user_input(event->type()));
    return QLineEdit::event(event);
}

// Only the program moves the cursor of a field the user is not in, outside the user's own input.
void StartShowingEdit::show_start() {
    if (!hasFocus() && !handling_user_input_)
        setCursorPosition(0);
}
