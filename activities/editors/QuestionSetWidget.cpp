/*
 * Builds the settings tab that the question-set editors share, and wraps a subclass's question
 * records in the set-level record. add_set_settings has to run before update_questions or
 * set_record is used, because both read widgets it creates. The count box calls the subclass's
 * update_questions on every change.
 */
#include "QuestionSetWidget.h"

#include "EditorForms.h"
#include "RecordFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QSpinBox>

void QuestionSetWidget::add_set_settings() {
    // The count ranges from 1 to 50 and starts at 3. Its handler relies on questions_layout, which
    // is assigned only at the end of this method.
    num_questions = EditorForms::count_spin_box(1, 50, 3, this, [this] { update_questions(); });
    pass_percentage = EditorForms::spin_box(0, 100, 50, QStringLiteral("%"));
    progress_type = new QComboBox;
    progress_type->addItems({QStringLiteral("dots"), QStringLiteral("textual")});
    settings_layout->addWidget(EditorForms::form_group(
        QStringLiteral("Quiz Settings"), {{QStringLiteral("Number of Questions:"), num_questions},
                                          {QStringLiteral("Pass Percentage:"), pass_percentage},
                                          {QStringLiteral("Progress Type:"), progress_type}}));

    settings_layout->addWidget(EditorForms::check_boxes_group(
        QStringLiteral("Behavior"), {{{&show_intro_page, "Show Intro Page", false},
                                      {&random_questions, "Random Questions", false}},
                                     {{&disable_backwards, "Disable Backwards Navigation", false},
                                      {&enable_retry, "Enable Retry", true}}}));
    settings_layout->addStretch();

    const RowsArea rows = add_rows_area();
    questions_scroll = rows.scroll;
    questions_widget = rows.widget;
    questions_layout = rows.layout;
}

Json QuestionSetWidget::set_record(Json questions, const Json& set_texts,
                                   const Json& start_texts) const {
    // Nine keys are written below, so the object is made at that size once.
    Json record = RecordFields::object_with_room(9);
    // The introduction is always empty. Only the start button text comes from the language entry,
    // and at() throws if that entry lacks the key.
    record["introPage"] = {{"showIntroPage", show_intro_page->isChecked()},
                           {"startButtonText", start_texts.at("startButtonText")},
                           {"introduction", ""}};
    record["progressType"] = progress_type->currentText().toStdString();
    record["passPercentage"] = pass_percentage->value();
    record["questions"] = std::move(questions);
    record["disableBackwardsNavigation"] = disable_backwards->isChecked();
    record["randomQuestions"] = random_questions->isChecked();
    record["endGame"] = set_texts.at("endGame");
    // The check button is forced on for every question in the set.
    record["override"] = {{"checkButton", true}};
    record["texts"] = set_texts.at("texts");
    return record;
}
