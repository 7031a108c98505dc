#pragma once

#include "AssistedEditor.h"
#include "CrosswordWidget.h"

// The crossword editor that generates its words from a lesson with the AI.
class EnhancedCrosswordWidget : public AssistedEditor<CrosswordWidget> {
    Q_OBJECT

public:
    explicit EnhancedCrosswordWidget(std::shared_ptr<Morvish> morvish, QWidget* parent = nullptr);

protected:
    PromptBuilder bind_counts() override;
    AnswerPlan plan_answer(const Json& answer) override;
};
