#pragma once

#include "AssistedEditor.h"
#include "DragWordsWidget.h"

// The drag-the-words editor that generates its text and distractors from a lesson with the AI.
class EnhancedDragWordsWidget : public AssistedEditor<DragWordsWidget> {
    Q_OBJECT

public:
    explicit EnhancedDragWordsWidget(std::shared_ptr<Morvish> morvish, QWidget* parent = nullptr);

protected:
    PromptBuilder bind_counts() override;
    AnswerPlan plan_answer(const Json& answer) override;
};
