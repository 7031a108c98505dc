#pragma once

#include <QValidator>

class QLineEdit;

// Keeps a field's text within what a player keeps of it, counted as the record holds it: escaped
// (& < > " as entities) and in UTF-16 units, the way the player counts. Typing or pasting past
// the limit is refused; a text set by the program is cut after the last character that fits, so
// no entity or surrogate pair is ever split.
class EscapedLengthValidator : public QValidator {
    Q_OBJECT

public:
    EscapedLengthValidator(int limit, QObject* parent);

    State validate(QString& input, int& position) const override;
    void fixup(QString& input) const override;

    // Puts a validator of limit on field, which owns it, and cuts texts set by the program.
    static void limit_field(QLineEdit* field, int limit);
    // The longest start of text whose escaped length is at most limit.
    static QString fitting_start(const QString& text, int limit);

private:
    int limit_;
};
