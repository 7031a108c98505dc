/*
 * Fills the find-the-words editor from the AI's answer. It queues writes of the task description,
 * word list, list header and fill pool, each under its own key.
 */
#include "EnhancedFindWordsWidget.h"

#include "AnswerValues.h"
#include "QuestionGenerator.h"

EnhancedFindWordsWidget::EnhancedFindWordsWidget(std::shared_ptr<Morvish> morvish, QWidget* parent)
    : AssistedEditor(ActivityTypes::Kind::find_words, std::move(morvish), parent) {}

AssistedFrame::PromptBuilder EnhancedFindWordsWidget::bind_counts() {
    return [count = num_words->value()](const GenerationInputs& in) {
        return QuestionGenerator::generate_find_words_questions(
            in.lesson_text, in.instructions, count, in.language, in.proxy_address);
    };
}

AnswerPlan EnhancedFindWordsWidget::plan_answer(const Json& answer) {
    AnswerPlan plan;
    // Only word_list takes the box length limit; the other three use add_text's default.
    plan.add_text(AnswerValues::object(answer), "task_description", task_description);
    plan.add_text(answer, "word_list", word_list, AnswerValues::longest_box_text);
    plan.add_text(answer, "word_list_header", word_list_header);
    plan.add_text(answer, "fill_pool", fill_pool);
    return plan;
}
