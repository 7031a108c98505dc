#pragma once

#include "AssistedEditor.h"
#include "DialogCardsWidget.h"

// The dialog cards editor that generates its cards from a lesson with the AI.
class EnhancedDialogCardsWidget : public AssistedEditor<DialogCardsWidget> {
    Q_OBJECT

public:
    explicit EnhancedDialogCardsWidget(std::shared_ptr<Morvish> morvish, QWidget* parent = nullptr);

    // The dialog cards' own name for the result slot, _on_questions_generated.
    void _on_cards_generated(const Json& result);

protected:
    void on_result(const Json& result) override { _on_cards_generated(result); }
    PromptBuilder bind_counts() override;
    AnswerPlan plan_answer(const Json& answer) override;
};
