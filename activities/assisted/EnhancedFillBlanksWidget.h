#pragma once

#include "AssistedEditor.h"
#include "FillBlanksWidget.h"

// The fill-in-the-blanks editor that generates its text from a lesson with the AI.
class EnhancedFillBlanksWidget : public AssistedEditor<FillBlanksWidget> {
    Q_OBJECT

public:
    explicit EnhancedFillBlanksWidget(std::shared_ptr<Morvish> morvish, QWidget* parent = nullptr);

protected:
    PromptBuilder bind_counts() override;
    AnswerPlan plan_answer(const Json& answer) override;
};
