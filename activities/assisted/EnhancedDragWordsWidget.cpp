/*
 * Fills the drag-the-words editor from the AI's answer. bind_counts fixes both the word and
 * distractor counts into a prompt builder. plan_answer queues a write of the exercise text, a
 * write that resizes and fills the distractor rows, and one of the task description.
 */
#include "EnhancedDragWordsWidget.h"

#include "AnswerValues.h"
#include "QuestionGenerator.h"

#include <QStringList>

EnhancedDragWordsWidget::EnhancedDragWordsWidget(std::shared_ptr<Morvish> morvish, QWidget* parent)
    : AssistedEditor(ActivityTypes::Kind::drag_words, std::move(morvish), parent) {}

AssistedFrame::PromptBuilder EnhancedDragWordsWidget::bind_counts() {
    // Both counts are captured by value at bind time.
    return [words = num_words->value(),
            distractors = num_distractors->value()](const GenerationInputs& in) {
        return QuestionGenerator::generate_drag_words_questions(
            in.lesson_text, in.instructions, words, distractors, in.language, in.proxy_address);
    };
}

AnswerPlan EnhancedDragWordsWidget::plan_answer(const Json& answer) {
    AnswerPlan plan;
    plan.add_text(AnswerValues::object(answer), "text_field", text_field,
                  AnswerValues::longest_exercise_text);
    // Without a "distractors" key, the distractor count and rows are left untouched.
    if (answer.contains("distractors")) {
        // The count box holds at most its maximum; distractors past it are dropped.
        const Json& distractors = AnswerValues::list(answer, "distractors");
        QStringList texts;
        for (int i = 0; i < AnswerValues::used(distractors, num_distractors->maximum()); ++i)
            texts << AnswerValues::text_item(distractors, i, "distractors",
                                             AnswerValues::longest_line);
        plan.add([this, texts] {
            // The count is set and update_distractors is called before the texts are written, so
            // the rows exist to receive them. The std::min guard skips any text whose row is
            // missing.
            num_distractors->setValue(int(texts.size()));
            update_distractors();
            for (int i = 0; i < std::min(int(texts.size()), int(distractor_widgets.size())); ++i)
                distractor_widgets[i].distractor_text->setText(texts[i]);
        });
    }
    plan.add_text(answer, "task_description", task_description, AnswerValues::longest_box_text);
    return plan;
}
