/*
 * Fills the mark-the-words editor from the AI's answer. It queues writes of the task description
 * and the text whose words are to be marked.
 */
#include "EnhancedMarkWordsWidget.h"

#include "AnswerValues.h"
#include "QuestionGenerator.h"

EnhancedMarkWordsWidget::EnhancedMarkWordsWidget(std::shared_ptr<Morvish> morvish, QWidget* parent)
    : AssistedEditor(ActivityTypes::Kind::mark_words, std::move(morvish), parent) {}

AssistedFrame::PromptBuilder EnhancedMarkWordsWidget::bind_counts() {
    return [count = num_words->value()](const GenerationInputs& in) {
        return QuestionGenerator::generate_mark_words_content(in.lesson_text, in.instructions,
                                                              count, in.language, in.proxy_address);
    };
}

AnswerPlan EnhancedMarkWordsWidget::plan_answer(const Json& answer) {
    AnswerPlan plan;
    // The description takes the box limit and the text field takes the exercise limit.
    plan.add_text(AnswerValues::object(answer), "task_description", task_description,
                  AnswerValues::longest_box_text);
    plan.add_text(answer, "text_field", text_field, AnswerValues::longest_exercise_text);
    return plan;
}
