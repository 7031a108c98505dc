#include "MarkWordsWidget.h"

#include "EditorFields.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

using editor_fields::check_box;
using editor_fields::side_by_side;

namespace {

QTextEdit* text_edit(const QString& text) {
    auto* edit = new QTextEdit;
    edit->setPlainText(text);
    return edit;
}

QGroupBox* form_group(const QString& title, QFormLayout* form) {
    auto* group = new QGroupBox(title);
    group->setLayout(form);
    return group;
}

} // namespace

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
    language_mapping = PlayerTextTable(QStringLiteral(":/editors/data/mark_words.json"));
}

void MarkWordsWidget::add_activity_settings() {
    task_description = text_edit(
        QStringLiteral("Click the various types of berries mentioned in the text below!"));
    task_description->setMaximumHeight(80);
    text_field = text_edit(
        QStringLiteral("*Bilberries*, also known as *blueberries* are edible, nearly black berries "
                       "found in nutrient-poor soils.\n\n*Cloudberries* are edible orange berries "
                       "similar to *raspberries* or *blackberries* found in alpine and arctic "
                       "tundra."));
    text_field->setMinimumHeight(150);
    num_words = editor_fields::spin_box(1, 20, 5);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Task Description:"), task_description);
    form->addRow(QStringLiteral("Text Field (use * to mark words):"), text_field);
    form->addRow(QStringLiteral("Number of words:"), num_words);
    settings_layout->addWidget(form_group(QStringLiteral("Activity Settings"), form));
}

void MarkWordsWidget::add_feedback_messages() {
    correct_answer = new QLineEdit(QStringLiteral("Correct!"));
    incorrect_answer = new QLineEdit(QStringLiteral("Incorrect!"));
    missed_answer = new QLineEdit(QStringLiteral("Missed!"));
    display_solution_description =
        new QLineEdit(QStringLiteral("Task is updated to contain the solution."));
    score_bar_label = new QLineEdit(QStringLiteral("You got :num out of :total points"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Correct Answer:"), correct_answer);
    form->addRow(QStringLiteral("Incorrect Answer:"), incorrect_answer);
    form->addRow(QStringLiteral("Missed Answer:"), missed_answer);
    form->addRow(QStringLiteral("Solution Description:"), display_solution_description);
    form->addRow(QStringLiteral("Score Bar Label:"), score_bar_label);
    settings_layout->addWidget(form_group(QStringLiteral("Feedback Messages"), form));
}

void MarkWordsWidget::add_button_labels() {
    check_answer_button = new QLineEdit(QStringLiteral("Check"));
    try_again_button = new QLineEdit(QStringLiteral("Retry"));
    show_solution_button = new QLineEdit(QStringLiteral("Show solution"));
    submit_answer_button = new QLineEdit(QStringLiteral("Submit"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Check Button:"), check_answer_button);
    form->addRow(QStringLiteral("Try Again Button:"), try_again_button);
    form->addRow(QStringLiteral("Show Solution Button:"), show_solution_button);
    form->addRow(QStringLiteral("Submit Button:"), submit_answer_button);
    content_layout->addWidget(form_group(QStringLiteral("Button Labels"), form));
}

void MarkWordsWidget::add_behaviour_settings() {
    enable_retry = check_box(QStringLiteral("Enable Retry"), true);
    enable_solutions = check_box(QStringLiteral("Enable Solutions"), true);
    enable_check_button = check_box(QStringLiteral("Enable Check Button"), true);
    show_score_points = check_box(QStringLiteral("Show Score Points"), true);
    disable_image_zooming = check_box(QStringLiteral("Disable Image Zooming"), false);

    auto* layout = new QVBoxLayout;
    layout->addLayout(side_by_side(enable_retry, enable_solutions));
    layout->addLayout(side_by_side(enable_check_button, show_score_points));
    layout->addWidget(disable_image_zooming);
    auto* group = new QGroupBox(QStringLiteral("Behavior Settings"));
    group->setLayout(layout);
    content_layout->addWidget(group);
}

void MarkWordsWidget::add_overall_feedback() {
    overall_feedback = text_edit(QStringLiteral("You got @score of @total points."));
    overall_feedback->setMaximumHeight(60);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Feedback Text:"), overall_feedback);
    content_layout->addWidget(form_group(QStringLiteral("Overall Feedback"), form));
}

Json MarkWordsWidget::get_activity_data() {
    const Json& texts = player_texts(language_mapping);
    // Escaping leaves line breaks and the asterisk marks alone, so both survive into the text.
    QString text = text_field->toPlainText().toHtmlEscaped();
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));

    Json record = Json::object();
    for (const char* key : {"checkAnswerButton", "tryAgainButton", "showSolutionButton"})
        record[key] = texts.at(key);
    record["behaviour"] = behaviour();
    record["taskDescription"] =
        editor_fields::html_element("p", task_description->toPlainText()) + "\n";
    record["textField"] = text.toStdString();
    for (const char* key : {"overallFeedback", "correctAnswer", "incorrectAnswer", "missedAnswer",
                            "displaySolutionDescription", "scoreBarLabel", "a11yFullTextLabel",
                            "a11yClickableTextLabel"})
        record[key] = texts.at(key);
    record["media"] = {{"disableImageZooming", disable_image_zooming->isChecked()}};
    for (const char* key : {"submitAnswerButton", "a11ySolutionModeHeader", "a11yCheckingHeader",
                            "a11yCheck", "a11yShowSolution", "a11yRetry"})
        record[key] = texts.at(key);
    return record;
}

Json MarkWordsWidget::behaviour() const {
    Json behaviour = Json::object();
    behaviour["enableRetry"] = enable_retry->isChecked();
    behaviour["enableSolutionsButton"] = enable_solutions->isChecked();
    behaviour["enableCheckButton"] = enable_check_button->isChecked();
    behaviour["showScorePoints"] = show_score_points->isChecked();
    return behaviour;
}
