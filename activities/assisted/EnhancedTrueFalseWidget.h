#pragma once

#include "AssistedEditor.h"
#include "TrueFalseWidget.h"

// The true/false quiz editor that generates its statements from a lesson with the AI.
class EnhancedTrueFalseWidget : public AssistedEditor<TrueFalseWidget> {
    Q_OBJECT

public:
    explicit EnhancedTrueFalseWidget(std::shared_ptr<Morvish> morvish, QWidget* parent = nullptr);

protected:
    PromptBuilder bind_counts() override;
    AnswerPlan plan_answer(const Json& answer) override;
};
