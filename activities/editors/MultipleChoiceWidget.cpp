/*
 * Builds the multiple choice set editor from one question panel per question. The set settings
 * come from the base class, and update_questions matches the panels to the count.
 * get_activity_data collects each panel's question record in order and hands them to the base
 * class with the set and start texts for the output language.
 */
#include "MultipleChoiceWidget.h"

#include "ItemRows.h"
#include "PlayerTextTable.h"

#include <QSpinBox>

MultipleChoiceWidget::MultipleChoiceWidget(QWidget* parent)
    : QuestionSetWidget(QStringLiteral("Multiple Choice Set"), parent) {
    setup_multiple_choice_ui();
}

void MultipleChoiceWidget::setup_multiple_choice_ui() {
    add_set_settings();
    update_questions();
}

void MultipleChoiceWidget::update_questions() {
    // ItemRows numbers new panels from 1, so the fifth panel added reads "Question 5".
    ItemRows::resize(question_widgets, questions_layout, num_questions->value(), [](int number) {
        auto* panel = new MultipleChoiceQuestionWidget(number);
        return MultipleChoiceQuestionRow{panel, panel};
    });
}

Json MultipleChoiceWidget::get_activity_data() {
    // Built on each call; both tables share the texts parsed once per process, and a missing file
    // throws before any question is read.
    const PlayerTextTable set_texts(QStringLiteral(":/editors/data/true_false_g.json"));
    const PlayerTextTable start_texts(QStringLiteral(":/editors/data/true_false_sb.json"));
    const QString language = output_language();

    Json questions = Json::array();
    // In panel order; each panel makes its record anew, with a fresh sub-content id.
    for (const MultipleChoiceQuestionRow& row : question_widgets)
        questions.push_back(row.widget->get_question_data());
    return set_record(std::move(questions), set_texts.entry_for(language),
                      start_texts.entry_for(language));
}
