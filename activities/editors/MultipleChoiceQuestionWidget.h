#pragma once

#include "ChoiceWidget.h"
#include "QuestionPanel.h"

#include <QList>
#include <QSpinBox>
#include <QWidget>

// The question panel of the multiple choice set editor, filled with sample texts and four
// sample choices, the first marked correct.
class MultipleChoiceQuestionWidget : public QuestionPanel {
    Q_OBJECT

public:
    explicit MultipleChoiceQuestionWidget(int question_number);

    void setup_ui();
    // Brings the choice rows to the count box's value; the rows that remain keep their texts.
    void update_choices();

    QList<ChoiceWidget*> choice_widgets;
    QSpinBox* num_choices_spinbox = nullptr;
    QWidget* choices_container = nullptr;

protected:
    Json answers() const override { return answers_of(choice_widgets); }
};
