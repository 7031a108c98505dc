/*
 * Builds the alternative question panel: empty question and choice inputs with hints, and the
 * choices inside a scroll area. It passes "auto" as the behaviour type. The count box resizes the
 * choice rows through the base class, and the last step of setup makes the first rows.
 */
#include "QuestionInputWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QuestionInputWidget::QuestionInputWidget(int question_number, QWidget* parent)
    : QuestionPanel(question_number, "auto", parent) {
    setup_ui();
}

void QuestionInputWidget::setup_ui() {
    // Made with the panel as parent, so it is installed at once.
    auto* layout = new QVBoxLayout(this);

    num_choices = new_choice_count();
    connect(num_choices, &QSpinBox::valueChanged, this, &QuestionInputWidget::update_choices);
    layout->addLayout(heading_row(num_choices));

    layout->addWidget(new QLabel(QStringLiteral("Question Text:")));
    // Only a hint; an untouched box writes an empty question.
    question_text->setPlaceholderText(QStringLiteral("Question %1 text here").arg(question_number));
    layout->addWidget(question_text);

    choices_scroll = new QScrollArea;
    choices_scroll->setWidgetResizable(true);
    // From the third or fourth choice on, the list scrolls instead of stretching the panel.
    choices_scroll->setMaximumHeight(300);
    choices_widget = new QWidget;
    choices_layout = new QVBoxLayout(choices_widget);
    choices_scroll->setWidget(choices_widget);
    layout->addWidget(choices_scroll);

    auto* flags = new QHBoxLayout;
    flags->addWidget(single_point);
    flags->addWidget(random_answers);
    flags->addStretch();
    layout->addLayout(flags);
    layout->addStretch(); // extra height goes below the options, not between the inputs

    // Last, because the rows go into choices_layout, which is made just above.
    update_choices();
}

void QuestionInputWidget::update_choices() {
    resize_choices(choice_widgets, num_choices->value());
}
