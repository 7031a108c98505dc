/*
 * Fills the crossword editor from the AI's answer. bind_counts fixes the requested word count into
 * a prompt builder. plan_answer reads each word's answer, clue and orientation, and the task text,
 * into an AnswerPlan of deferred writes on the existing rows and task box. Every value is read
 * while the plan is built, so a malformed item throws before any write is queued.
 */
#include "EnhancedCrosswordWidget.h"

#include "AnswerShapeError.h"
#include "AnswerValues.h"
#include "BoxText.h"
#include "QuestionGenerator.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

EnhancedCrosswordWidget::EnhancedCrosswordWidget(std::shared_ptr<Morvish> morvish, QWidget* parent)
    : AssistedEditor(ActivityTypes::Kind::crossword, std::move(morvish), parent) {}

AssistedFrame::PromptBuilder EnhancedCrosswordWidget::bind_counts() {
    // The count is captured by value here, so changing the spin box later does not change the
    // request this builder makes.
    return [words = num_words->value()](const GenerationInputs& in) {
        return QuestionGenerator::generate_crossword_questions(
            in.lesson_text, in.instructions, words, in.language, in.proxy_address);
    };
}

AnswerPlan EnhancedCrosswordWidget::plan_answer(const Json& answer) {
    // A reply without "words" is rejected at once, before any write is planned.
    if (!answer.contains("words"))
        throw AnswerShapeError("AI returned an unexpected response format.");
    AnswerPlan plan;
    const Json& words = AnswerValues::list(answer, "words");
    // Rows are filled up to the count AnswerValues::used allows for the words list and the number
    // of word rows.
    for (int i = 0; i < AnswerValues::used(words, word_widgets.size()); ++i) {
        const Json& word = AnswerValues::item(words, i, "words");
        const QString answer_text =
            AnswerValues::text(word, "answer", QString(), AnswerValues::longest_line);
        const QString clue =
            AnswerValues::text(word, "clue", QString(), AnswerValues::longest_line);
        const auto orientation =
            AnswerValues::optional_text(word, "orientation", AnswerValues::longest_line);
        const CrosswordWordRow row = word_widgets[i];
        plan.add([row, answer_text, clue, orientation] {
            row.answer->setText(answer_text);
            row.clue->setText(clue);
            // Only an exact item name selects; anything else leaves the choice as it was.
            if (const int index = orientation ? row.orientation->findText(*orientation) : -1;
                index >= 0)
                row.orientation->setCurrentIndex(index);
        });
    }
    const QString task =
        AnswerValues::text(answer, "task_description", QString(), AnswerValues::longest_box_text);
    // An empty task text queues no write, so the current description stays.
    if (!task.isEmpty())
        plan.add([this, task] { BoxText::replace(*task_description, task); });
    // announce is set only when a task description write was queued.
    plan.announce = !task.isEmpty();
    return plan;
}
