#pragma once

#include "JsonValue.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>

// The five inputs of one answer of a multiple choice question and the answer record built from
// them; the two choice rows differ only in how they lay these out and what they show at first.
class ChoiceFields : public QFrame {
    Q_OBJECT

public:
    // {"correct", "tipsAndFeedback": {"tip", "chosenFeedback", "notChosenFeedback"}, "text"}
    Json get_choice_data() const;

    int choice_number;
    QLineEdit* choice_text;
    QCheckBox* is_correct;
    QLineEdit* tip;
    QLineEdit* chosen_feedback;
    QLineEdit* not_chosen_feedback;

protected:
    ChoiceFields(int choice_number, const QString& tip_placeholder, QWidget* parent);
};
