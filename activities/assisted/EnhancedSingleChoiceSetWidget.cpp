/*
 * Fills the single choice set editor from the AI's answer. bind_counts fixes the question count
 * into a prompt builder. plan_answer queues, for each row, its question text and as many answer
 * texts as the row has inputs for.
 */
#include "EnhancedSingleChoiceSetWidget.h"

#include "AnswerValues.h"
#include "QuestionGenerator.h"

#include <QStringList>

EnhancedSingleChoiceSetWidget::EnhancedSingleChoiceSetWidget(std::shared_ptr<Morvish> morvish,
                                                             QWidget* parent)
    : AssistedEditor(ActivityTypes::Kind::single_choice_set, std::move(morvish), parent) {}

AssistedFrame::PromptBuilder EnhancedSingleChoiceSetWidget::bind_counts() {
    // The question count is captured when the builder is made.
    return [count = num_questions->value()](const GenerationInputs& in) {
        return QuestionGenerator::generate_single_choice_questions(
            in.lesson_text, in.instructions, count, in.language, in.proxy_address);
    };
}

AnswerPlan EnhancedSingleChoiceSetWidget::plan_answer(const Json& answer) {
    AnswerPlan plan;
    const Json& questions = AnswerValues::list(AnswerValues::object(answer), "questions");
    // Rows are filled up to the count AnswerValues::used allows for the questions list and the
    // number of rows.
    for (int i = 0; i < AnswerValues::used(questions, question_widgets.size()); ++i) {
        const Json& question = AnswerValues::item(questions, i, "questions");
        const QString text =
            AnswerValues::text(question, "question", QString(), AnswerValues::longest_line);
        // Each question must carry its own "answers" list.
        const Json& answers = AnswerValues::list(question, "answers");
        const SingleChoiceQuestionRow row = question_widgets[i];
        QStringList answer_texts;
        // Answers beyond the row's input count are not read.
        for (int j = 0; j < AnswerValues::used(answers, row.answer_inputs.size()); ++j)
            answer_texts << AnswerValues::text_item(answers, j, "answers",
                                                    AnswerValues::longest_line);
        // Inputs past the answers given keep their texts.
        plan.add([row, text, answer_texts] {
            // answer_texts never holds more items than row.answer_inputs, so the indexed write
            // stays in range.
            row.question_text->setText(text);
            for (int j = 0; j < answer_texts.size(); ++j)
                row.answer_inputs[j]->setText(answer_texts[j]);
        });
    }
    return plan;
}
