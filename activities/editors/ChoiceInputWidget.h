#pragma once

#include "ChoiceFields.h"

// The alternative choice row: a heading with the correct box, the choice text, then the tip and
// the two feedback texts as labelled form rows, all empty at first.
class ChoiceInputWidget : public ChoiceFields {
    Q_OBJECT

public:
    explicit ChoiceInputWidget(int choice_number, QWidget* parent = nullptr);

    void setup_ui();
};
