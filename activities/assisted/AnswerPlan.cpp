/*
 * Queues editor writes as closures and runs them in the order they were added, one per apply_next
 * call. add_text checks the answer's text when the write is queued, and a missing key queues
 * nothing, so the field keeps its text.
 */
#include "AnswerPlan.h"

#include "AnswerValues.h"
#include "BoxText.h"

#include <QLineEdit>
#include <QTextEdit>

#include <utility>

void AnswerPlan::add(std::function<void()> write) {
    writes_.push_back(std::move(write));
}

void AnswerPlan::add_text(const Json& answer, const char* key, QLineEdit* field) {
    if (const auto text = AnswerValues::optional_text(answer, key, AnswerValues::longest_line))
        add([field, text] { field->setText(*text); });
}

void AnswerPlan::add_text(const Json& answer, const char* key, QTextEdit* field,
                          qsizetype longest) {
    if (const auto text = AnswerValues::optional_text(answer, key, longest))
        add([field, text] { BoxText::replace(*field, *text); });
}

// Once every write has run, further calls write nothing and return false.
bool AnswerPlan::apply_next() {
    if (applied_ < writes_.size())
        writes_[applied_++]();
    return applied_ < writes_.size();
}
