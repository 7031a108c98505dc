#pragma once

#include "AssistedEditor.h"
#include "MultipleChoiceWidget.h"

// The multiple choice set editor that generates its questions from a lesson with the AI, asking
// for each question as many choices as its panel is set to.
class EnhancedMultipleChoiceWidget : public AssistedEditor<MultipleChoiceWidget> {
    Q_OBJECT

public:
    explicit EnhancedMultipleChoiceWidget(std::shared_ptr<Morvish> morvish,
                                          QWidget* parent = nullptr);

    // Runs on the request thread: sends the prompt and returns the reply text unparsed, or null.
    // questions_config: records of question_number and num_choices, one per panel. Throws when
    // questions_config is not such a list, and with the proxy client's reason when it gave no
    // text.
    static Json _generate_multiple_choice_questions_with_config(const QString& lesson_text,
                                                                const QString& instructions,
                                                                const Json& questions_config,
                                                                const QString& language,
                                                                const QString& api_key);

protected:
    PromptBuilder bind_counts() override;
    AnswerPlan plan_answer(const Json& answer) override;

private:
    // The question's choices padded with default choices or cut to count, each checked.
    static Json fitted_choices(const Json& question, int count);
};
