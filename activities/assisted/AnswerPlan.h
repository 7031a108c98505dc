#pragma once

#include "JsonValue.h"

#include <QtGlobal>

#include <functional>
#include <vector>

class QLineEdit;
class QTextEdit;

// The writes an AI answer makes into an editor, gathered while the whole answer is checked and
// applied only once nothing in it was refused, so an editor is never left half-filled. They are
// applied one at a time, each a row or a field, so that the window is never held by a whole
// answer's layout at once.
class AnswerPlan {
public:
    void add(std::function<void()> write);
    // When answer holds key, its text replaces the field's; throws when it is not text or
    // longer than the field takes (AnswerValues::longest_line for a line).
    void add_text(const Json& answer, const char* key, QLineEdit* field);
    void add_text(const Json& answer, const char* key, QTextEdit* field, qsizetype longest);
    // Applies the next write; whether any is left.
    bool apply_next();

    // Whether the filled answer ends with the success box.
    bool announce = true;

private:
    std::vector<std::function<void()>> writes_;
    std::size_t applied_ = 0;
};
