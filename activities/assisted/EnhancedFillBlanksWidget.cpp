/*
 * Fills the fill-in-the-blanks editor from the AI's answer. It queues the task description and the
 * text with blanks, converting the blank marks to the form the editor takes.
 */
#include "EnhancedFillBlanksWidget.h"

#include "AnswerValues.h"
#include "BoxText.h"
#include "QuestionGenerator.h"
#include "WordMarks.h"

EnhancedFillBlanksWidget::EnhancedFillBlanksWidget(std::shared_ptr<Morvish> morvish,
                                                   QWidget* parent)
    : AssistedEditor(ActivityTypes::Kind::fill_blanks, std::move(morvish), parent) {}

AssistedFrame::PromptBuilder EnhancedFillBlanksWidget::bind_counts() {
    // The blank count is captured when the builder is made.
    return [count = num_blanks->value()](const GenerationInputs& in) {
        return QuestionGenerator::generate_fill_blanks_questions(
            in.lesson_text, in.instructions, count, in.language, in.proxy_address);
    };
}

AnswerPlan EnhancedFillBlanksWidget::plan_answer(const Json& answer) {
    AnswerPlan plan;
    // The task description is planned before the text with blanks.
    plan.add_text(AnswerValues::object(answer), "task_description", task_description,
                  AnswerValues::longest_box_text);
    // The prompt asks for "(*word*)" marks; the editor and its player take "*word*".
    if (const auto text = AnswerValues::optional_text(answer, "text_with_blanks",
                                                      AnswerValues::longest_exercise_text))
        plan.add([this, text = WordMarks::as_player_marks(*text)] {
            BoxText::replace(*text_content, text);
        });
    return plan;
}
