#pragma once

#include "AssistedEditor.h"
#include "SingleChoiceSetWidget.h"

// The single choice set editor that generates its questions from a lesson with the AI.
class EnhancedSingleChoiceSetWidget : public AssistedEditor<SingleChoiceSetWidget> {
    Q_OBJECT

public:
    explicit EnhancedSingleChoiceSetWidget(std::shared_ptr<Morvish> morvish,
                                           QWidget* parent = nullptr);

protected:
    PromptBuilder bind_counts() override;
    AnswerPlan plan_answer(const Json& answer) override;
};
