/*
 * Fills the dialog cards editor from the AI's answer. bind_counts fixes the card count into a
 * prompt builder. plan_answer queues writes of each card's question and answer into its front and
 * back boxes, then the title and task description. Results reach the shared result handling
 * through on_result, _on_cards_generated and _on_questions_generated, in that order.
 */
#include "EnhancedDialogCardsWidget.h"

#include "AnswerValues.h"
#include "BoxText.h"
#include "QuestionGenerator.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

EnhancedDialogCardsWidget::EnhancedDialogCardsWidget(std::shared_ptr<Morvish> morvish,
                                                     QWidget* parent)
    : AssistedEditor(ActivityTypes::Kind::dialog_cards, std::move(morvish), parent) {}

void EnhancedDialogCardsWidget::_on_cards_generated(const Json& result) {
    // Only forwards, so both names lead to the same result handling.
    _on_questions_generated(result);
}

AssistedFrame::PromptBuilder EnhancedDialogCardsWidget::bind_counts() {
    // The card count is taken when the builder is made, not when it runs.
    return [cards = num_cards->value()](const GenerationInputs& in) {
        return QuestionGenerator::generate_dialog_card_questions(
            in.lesson_text, in.instructions, cards, in.language, in.proxy_address);
    };
}

AnswerPlan EnhancedDialogCardsWidget::plan_answer(const Json& answer) {
    AnswerPlan plan;
    // The answer passes through AnswerValues::object before its "cards" list is read.
    const Json& cards = AnswerValues::list(AnswerValues::object(answer), "cards");
    for (int i = 0; i < AnswerValues::used(cards, card_widgets.size()); ++i) {
        const Json& card = AnswerValues::item(cards, i, "cards");
        const QString front =
            AnswerValues::text(card, "question", QString(), AnswerValues::longest_box_text);
        const QString back =
            AnswerValues::text(card, "answer", QString(), AnswerValues::longest_box_text);
        const DialogCardRow row = card_widgets[i];
        plan.add([row, front, back] {
            BoxText::replace(*row.front, front);
            BoxText::replace(*row.back, back);
        });
    }
    // The title uses add_text's default limit, and the description uses the box limit.
    plan.add_text(answer, "title", title);
    plan.add_text(answer, "task_description", description, AnswerValues::longest_box_text);
    return plan;
}
