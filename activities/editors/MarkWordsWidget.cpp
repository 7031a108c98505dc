/*
 * Builds the mark-the-words editor and writes its record. Setup adds the settings, feedback,
 * button, behaviour and overall feedback groups in that order. It then adds a stretch and loads
 * the player text table. get_activity_data takes the task description, the marked text and five
 * check boxes from the form. Every button, feedback and accessibility text comes from the output
 * language's table entry, and the shown line edits and overall feedback box are never read.
 */
#include "MarkWordsWidget.h"

#include "EditorForms.h"
#include "RecordFields.h"

#include <QGroupBox>

MarkWordsWidget::MarkWordsWidget(QWidget* parent)
    : ActivityWidget(QStringLiteral("Mark the Words"), parent) {
    setup_mark_words_ui();
}

void MarkWordsWidget::setup_mark_words_ui() {
    add_activity_settings();
    add_feedback_messages();
    add_button_labels();
    add_behaviour_settings();
    add_overall_feedback();
    content_layout->addStretch(1); // the groups keep their height at the top
    // Loaded last; the constructor throws when the data file is absent, so the widget is never
    // finished.
    language_mapping = PlayerTextTable(QStringLiteral(":/editors/data/mark_words.json"));
}

void MarkWordsWidget::add_activity_settings() {
    task_description = EditorForms::text_edit(
        QStringLiteral("Click the various types of berries mentioned in the text below!"), 80);
    // The sample shows the marking the player expects: each word to find stands between two
    // asterisks.
    text_field = EditorForms::text_edit(
        QStringLiteral("*Bilberries*, also known as *blueberries* are edible, nearly black berries "
                       "found in nutrient-poor soils.\n\n*Cloudberries* are edible orange berries "
                       "similar to *raspberries* or *blackberries* found in alpine and arctic "
                       "tundra."),
        QWIDGETSIZE_MAX);
    // Keeps room for several lines of text however the groups share the height.
    text_field->setMinimumHeight(150);
    num_words = EditorForms::spin_box(1, 20, 5);
    settings_layout->addWidget(
        EditorForms::form_group(QStringLiteral("Activity Settings"),
                                {{QStringLiteral("Task Description:"), task_description},
                                 {QStringLiteral("Text Field (use * to mark words):"), text_field},
                                 {QStringLiteral("Number of words:"), num_words}}));
}

void MarkWordsWidget::add_feedback_messages() {
    settings_layout->addWidget(EditorForms::line_edits_group(
        QStringLiteral("Feedback Messages"),
        {{&correct_answer, "Correct Answer:", "Correct!"},
         {&incorrect_answer, "Incorrect Answer:", "Incorrect!"},
         {&missed_answer, "Missed Answer:", "Missed!"},
         {&display_solution_description,
          "Solution Description:", "Task is updated to contain the solution."},
         {&score_bar_label, "Score Bar Label:", "You got :num out of :total points"}}));
}

void MarkWordsWidget::add_button_labels() {
    content_layout->addWidget(EditorForms::line_edits_group(
        QStringLiteral("Button Labels"),
        {{&check_answer_button, "Check Button:", "Check"},
         {&try_again_button, "Try Again Button:", "Retry"},
         {&show_solution_button, "Show Solution Button:", "Show solution"},
         {&submit_answer_button, "Submit Button:", "Submit"}}));
}

void MarkWordsWidget::add_behaviour_settings() {
    // Disable Image Zooming alone starts unticked. It is written under "media", while the other
    // four boxes go into "behaviour".
    content_layout->addWidget(EditorForms::check_boxes_group(
        QStringLiteral("Behavior Settings"),
        {{{&enable_retry, "Enable Retry", true}, {&enable_solutions, "Enable Solutions", true}},
         {{&enable_check_button, "Enable Check Button", true},
          {&show_score_points, "Show Score Points", true}},
         {{&disable_image_zooming, "Disable Image Zooming", false}}}));
}

void MarkWordsWidget::add_overall_feedback() {
    // Shown only; the record's "overallFeedback" comes from the table.
    overall_feedback =
        EditorForms::text_edit(QStringLiteral("You got @score of @total points."), 80);
    content_layout->addWidget(
        EditorForms::form_group(QStringLiteral("Overall Feedback"),
                                {{QStringLiteral("Feedback Text:"), overall_feedback}}));
}

Json MarkWordsWidget::get_activity_data() {
    // The mark-words entry holds its texts at its top level, not under an "l10n" object.
    const Json& texts = player_texts(language_mapping);
    // Escaping leaves line breaks and the asterisk marks alone, so both survive into the text.
    const QString text = QString::fromStdString(RecordFields::escaped(text_field->toPlainText()))
                             .replace(QLatin1Char('\n'), QStringLiteral("<br>"));

    Json record = Json::object();
    // The texts are added in three runs around the form's fields, so the record's keys are set in
    // this sequence; each key must exist in the entry or at() throws.
    for (const char* key : {"checkAnswerButton", "tryAgainButton", "showSolutionButton"})
        record[key] = texts.at(key);
    record["behaviour"] = behaviour();
    // The description is wrapped as one paragraph and followed by a line break.
    record["taskDescription"] = RecordFields::paragraph(task_description->toPlainText()) + "\n";
    record["textField"] = text.toStdString();
    for (const char* key : {"overallFeedback", "correctAnswer", "incorrectAnswer", "missedAnswer",
                            "displaySolutionDescription", "scoreBarLabel", "a11yFullTextLabel",
                            "a11yClickableTextLabel"})
        record[key] = texts.at(key);
    // The record's one media setting, kept apart from behaviour().
    record["media"] = {{"disableImageZooming", disable_image_zooming->isChecked()}};
    for (const char* key : {"submitAnswerButton", "a11ySolutionModeHeader", "a11yCheckingHeader",
                            "a11yCheck", "a11yShowSolution", "a11yRetry"})
        record[key] = texts.at(key);
    return record;
}

// Four flags straight from their boxes; image zooming is left out because it belongs to "media".
Json MarkWordsWidget::behaviour() const {
    Json behaviour = Json::object();
    behaviour["enableRetry"] = enable_retry->isChecked();
    behaviour["enableSolutionsButton"] = enable_solutions->isChecked();
    behaviour["enableCheckButton"] = enable_check_button->isChecked();
    behaviour["showScorePoints"] = show_score_points->isChecked();
    return behaviour;
}
