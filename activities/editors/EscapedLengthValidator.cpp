/*
 * Limits a line edit by the length its text has once HTML-escaped, refusing input past the limit
 * and cutting text set by the program.
 */
#include "EscapedLengthValidator.h"

#include <QLineEdit>

EscapedLengthValidator::EscapedLengthValidator(int limit, QObject* parent)
    : QValidator(parent)
    , limit_(limit) {}

QValidator::State EscapedLengthValidator::validate(QString& input, int&) const {
    // Only Acceptable or Invalid, never Intermediate, so an edit that would pass the limit is
    // refused outright.
    return fitting_start(input, limit_).size() == input.size() ? Acceptable : Invalid;
}

void EscapedLengthValidator::fixup(QString& input) const {
    input = fitting_start(input, limit_);
}

void EscapedLengthValidator::limit_field(QLineEdit* field, int limit) {
    auto* validator = new EscapedLengthValidator(limit, field);
    field->setValidator(validator);
    // setText() bypasses the validator; the cut text fits, so the second change stops here.
    QObject::connect(field, &QLineEdit::textChanged, validator,
                     [field, limit](const QString& text) {
                         const QString fitting = fitting_start(text, limit);
                         if (fitting.size() != text.size())
                             field->setText(fitting);
                     });
}

QString EscapedLengthValidator::fitting_start(const QString& text, int limit) {
    qsizetype written = 0;
    qsizetype kept = 0;
    while (kept < text.size()) {
        // A high surrogate and its low one are measured and kept together as one step of two
        // units; a lone high surrogate at the end is a single step.
        const qsizetype step = text[kept].isHighSurrogate() && kept + 1 < text.size() ? 2 : 1;
        // Escaped as RecordFields::escaped writes it.
        written += text.mid(kept, step).toHtmlEscaped().size();
        // Example, limit 5 and "a&b": 'a' writes 1, and '&' writes 5 as &amp; for a total of 6, so
        // only "a" is kept; the break leaves later characters unchecked.
        if (written > limit)
            break;
        kept += step;
    }
    return text.left(kept);
}
