/*
 * Builds one true/false statement row: a heading, a question box prefilled with sample text, a
 * True/False answer box and two feedback fields with default texts. The widgets have no parent
 * until setLayout at the end hands them to frame, which the caller then places.
 */
#include "TrueFalseQuestionRow.h"

#include "EditorForms.h"
#include "StartShowingEdit.h"

#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

TrueFalseQuestionRow TrueFalseQuestionRow::create(int number) {
    TrueFalseQuestionRow row;
    row.frame = new QFrame;
    auto* column = new QVBoxLayout;

    auto* heading = new QLabel(QStringLiteral("Question %1").arg(number));
    heading->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    column->addWidget(heading);
    column->addWidget(new QLabel(QStringLiteral("Question Text:")));
    row.question_text = new QTextEdit;
    row.question_text->setMaximumHeight(80);
    // The sample is real text, not a placeholder, so a row left untouched exports it.
    row.question_text->setPlainText(QStringLiteral("Question %1 text here").arg(number));
    column->addWidget(row.question_text);

    auto* answer_line = new QHBoxLayout;
    answer_line->addWidget(new QLabel(QStringLiteral("Correct Answer:")));
    row.correct_answer = new QComboBox;
    // The order and wording matter: TrueFalseWidget lower-cases the shown text to write "true" or
    // "false".
    row.correct_answer->addItems({QStringLiteral("True"), QStringLiteral("False")});
    answer_line->addWidget(row.correct_answer);
    answer_line->addStretch();
    column->addLayout(answer_line);

    QFormLayout* feedback = EditorForms::form();
    row.correct_feedback = new StartShowingEdit(QStringLiteral("Correct! Well done."));
    row.wrong_feedback = new StartShowingEdit(QStringLiteral("Incorrect. Try again."));
    feedback->addRow(QStringLiteral("Correct Feedback:"), row.correct_feedback);
    feedback->addRow(QStringLiteral("Wrong Feedback:"), row.wrong_feedback);
    column->addLayout(feedback);

    // Setting the layout last reparents every widget added above to frame.
    row.frame->setLayout(column);
    return row;
}
