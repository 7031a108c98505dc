#pragma once

#include "ChoiceFields.h"

// A choice row of the multiple choice question panel: the five inputs side by side, filled with
// sample texts.
class ChoiceWidget : public ChoiceFields {
    Q_OBJECT

public:
    explicit ChoiceWidget(int choice_number);

    void setup_ui();
};
