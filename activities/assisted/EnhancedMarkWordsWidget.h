#pragma once

#include "AssistedEditor.h"
#include "MarkWordsWidget.h"

// The mark-the-words editor that generates its text from a lesson with the AI.
class EnhancedMarkWordsWidget : public AssistedEditor<MarkWordsWidget> {
    Q_OBJECT

public:
    explicit EnhancedMarkWordsWidget(std::shared_ptr<Morvish> morvish, QWidget* parent = nullptr);

protected:
    PromptBuilder bind_counts() override;
    AnswerPlan plan_answer(const Json& answer) override;
};
