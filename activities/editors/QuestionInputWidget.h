#pragma once

#include "ChoiceInputWidget.h"
#include "QuestionPanel.h"

#include <QList>
#include <QScrollArea>
#include <QSpinBox>
#include <QWidget>

// The alternative question panel: empty inputs with their hints, the choices in a scroll area
// of limited height, and the behaviour type left to the player ("auto").
class QuestionInputWidget : public QuestionPanel {
    Q_OBJECT

public:
    explicit QuestionInputWidget(int question_number, QWidget* parent = nullptr);

    void setup_ui();
    // Brings the choice rows to the count box's value; the rows that remain keep their texts.
    void update_choices();

    QList<ChoiceInputWidget*> choice_widgets;
    QSpinBox* num_choices = nullptr;
    QScrollArea* choices_scroll = nullptr;
    QWidget* choices_widget = nullptr;

protected:
    Json answers() const override { return answers_of(choice_widgets); }
};
