#include "ChoiceWidget.h"

#include <QHBoxLayout>

ChoiceWidget::ChoiceWidget(int choice_number)
    : ChoiceFields(choice_number, QStringLiteral("Hint"), nullptr) {
    setup_ui();
}

void ChoiceWidget::setup_ui() {
    setFrameStyle(QFrame::Box);
    choice_text->setText(QStringLiteral("Choice %1").arg(choice_number));
    tip->setText(QStringLiteral("Hint for the user"));
    chosen_feedback->setText(QStringLiteral("Message if selected"));
    not_chosen_feedback->setText(QStringLiteral("Message if not selected"));

    // Narrow rows show the start of each sample text rather than its end.
    for (QLineEdit* input : {choice_text, tip, chosen_feedback, not_chosen_feedback})
        input->setCursorPosition(0);

    auto* layout = new QHBoxLayout(this);
    for (QWidget* input : {static_cast<QWidget*>(choice_text), static_cast<QWidget*>(is_correct),
                           static_cast<QWidget*>(tip), static_cast<QWidget*>(chosen_feedback),
                           static_cast<QWidget*>(not_chosen_feedback)})
        layout->addWidget(input);
}
