/*
 * Fills the true/false editor from the AI's answer. bind_counts fixes the statement count into a
 * prompt builder. plan_answer queues, for each row, the statement, the correct answer and both
 * feedback texts, with defaults for any missing field.
 */
#include "EnhancedTrueFalseWidget.h"

#include "AnswerValues.h"
#include "BoxText.h"
#include "QuestionGenerator.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

EnhancedTrueFalseWidget::EnhancedTrueFalseWidget(std::shared_ptr<Morvish> morvish, QWidget* parent)
    : AssistedEditor(ActivityTypes::Kind::true_false, std::move(morvish), parent) {}

AssistedFrame::PromptBuilder EnhancedTrueFalseWidget::bind_counts() {
    // The question count is captured by value at bind time.
    return [questions = num_questions->value()](const GenerationInputs& in) {
        return QuestionGenerator::generate_true_false_questions(
            in.lesson_text, in.instructions, questions, in.language, in.proxy_address);
    };
}

AnswerPlan EnhancedTrueFalseWidget::plan_answer(const Json& answer) {
    AnswerPlan plan;
    const Json& questions = AnswerValues::list(AnswerValues::object(answer), "questions");
    for (int i = 0; i < AnswerValues::used(questions, question_widgets.size()); ++i) {
        const Json& question = AnswerValues::item(questions, i, "questions");
        const QString text =
            AnswerValues::text(question, "question", QString(), AnswerValues::longest_box_text);
        // A missing correct_answer counts as true. The comparison ignores case, so "TRUE" gives
        // true, and any other text, such as "yes", gives false.
        const bool is_true = AnswerValues::text(question, "correct_answer", QStringLiteral("true"),
                                                AnswerValues::longest_line)
                                 .toLower() == u"true";
        // Missing feedback falls back to "Correct!" and "Incorrect.".
        const QString correct = AnswerValues::text(
            question, "correct_feedback", QStringLiteral("Correct!"), AnswerValues::longest_line);
        const QString wrong = AnswerValues::text(
            question, "wrong_feedback", QStringLiteral("Incorrect."), AnswerValues::longest_line);
        const TrueFalseQuestionRow row = question_widgets[i];
        plan.add([row, text, is_true, correct, wrong] {
            BoxText::replace(*row.question_text, text);
            // The combo box is set by the item text "True" or "False".
            row.correct_answer->setCurrentText(is_true ? QStringLiteral("True")
                                                       : QStringLiteral("False"));
            row.correct_feedback->setText(correct);
            row.wrong_feedback->setText(wrong);
        });
    }
    return plan;
}
