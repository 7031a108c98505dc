#pragma once

#include "AssistedEditor.h"
#include "FindWordsWidget.h"

// The find-the-words editor that generates its word list from a lesson with the AI.
class EnhancedFindWordsWidget : public AssistedEditor<FindWordsWidget> {
    Q_OBJECT

public:
    explicit EnhancedFindWordsWidget(std::shared_ptr<Morvish> morvish, QWidget* parent = nullptr);

protected:
    PromptBuilder bind_counts() override;
    AnswerPlan plan_answer(const Json& answer) override;
};
