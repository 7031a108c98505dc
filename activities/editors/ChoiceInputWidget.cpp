/*
 * Lays out the ChoiceFields inputs in a column: a bold "Choice n" heading with the correct box
 * beside it, the choice text on its own line, then the tip and both feedbacks as labelled rows of
 * an EditorForms form. The tip's placeholder is "Hint for this choice".
 */
#include "ChoiceInputWidget.h"

#include "EditorForms.h"

#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ChoiceInputWidget::ChoiceInputWidget(int choice_number, QWidget* parent)
    : ChoiceFields(choice_number, QStringLiteral("Hint for this choice"), parent) {
    setup_ui();
}

void ChoiceInputWidget::setup_ui() {
    auto* layout = new QVBoxLayout(this);

    auto* heading = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Choice %1").arg(choice_number));
    label->setFont(QFont(QStringLiteral("Arial"), 10, QFont::Bold));
    heading->addWidget(label);
    heading->addWidget(is_correct);
    // The stretch keeps the label and check box together at the left.
    heading->addStretch();
    layout->addLayout(heading);

    layout->addWidget(choice_text);

    QFormLayout* form = EditorForms::form();
    form->addRow(QStringLiteral("Tip:"), tip);
    form->addRow(QStringLiteral("If chosen:"), chosen_feedback);
    form->addRow(QStringLiteral("If not chosen:"), not_chosen_feedback);
    layout->addLayout(form);
}
