/*
 * Builds one question panel of the multiple choice set with a sample question text and its choice
 * rows. The base class supplies the question box, the two scoring boxes and the "multi" behaviour
 * type. This class lays them out around a count box and a container for the rows. Each change of
 * the count resizes the rows through the base class.
 */
#include "MultipleChoiceQuestionWidget.h"

#include "EditorForms.h"
#include "WrappingLine.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

MultipleChoiceQuestionWidget::MultipleChoiceQuestionWidget(int question_number)
    : QuestionPanel(question_number, "multi", nullptr) {
    setup_ui();
    // After setup_ui, since resizing needs choices_layout to exist.
    update_choices();
}

void MultipleChoiceQuestionWidget::setup_ui() {
    auto* layout = new QVBoxLayout;

    num_choices_spinbox = new_choice_count();
    // Every new count value resizes the rows at once; the rows kept retain their texts.
    connect(num_choices_spinbox, &QSpinBox::valueChanged, this,
            &MultipleChoiceQuestionWidget::update_choices);
    layout->addLayout(heading_row(num_choices_spinbox));

    layout->addWidget(new QLabel(QStringLiteral("Question Text:")));
    // Real text, not a hint, so the record holds it even if the teacher never edits it.
    question_text->setPlainText(QStringLiteral("Question %1 text here").arg(question_number));
    layout->addWidget(question_text);

    choices_container = new QWidget;
    choices_layout = new QVBoxLayout(choices_container);
    layout->addWidget(choices_container);

    auto* flags = new WrappingLine; // the second below the first in a narrow editor
    flags->addWidget(single_point);
    flags->addWidget(random_answers);
    QFormLayout* settings = EditorForms::form();
    settings->addRow(QStringLiteral("Settings:"), flags);
    layout->addLayout(settings);

    // The panel takes ownership of the layout and every widget added to it.
    setLayout(layout);
}

void MultipleChoiceQuestionWidget::update_choices() {
    resize_choices(choice_widgets, num_choices_spinbox->value());
}
