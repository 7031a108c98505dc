#include "ChoiceWidget.h"

#include "WrappingLine.h"

#include <QVBoxLayout>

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

    // The inputs of one line in their order, in two lines that wrap further so that each field
    // has room for its text in a narrow editor: the answer, its flag and its tip, then its two
    // feedbacks.
    auto* layout = new QVBoxLayout(this);
    auto* answer_line = new WrappingLine;
    answer_line->addWidget(choice_text);
    answer_line->addWidget(is_correct);
    answer_line->addWidget(tip);
    layout->addLayout(answer_line);
    auto* feedback_line = new WrappingLine;
    feedback_line->addWidget(chosen_feedback);
    feedback_line->addWidget(not_chosen_feedback);
    layout->addLayout(feedback_line);
}
