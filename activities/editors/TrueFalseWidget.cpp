#include "TrueFalseWidget.h"

#include "EditorForms.h"
#include "ItemRows.h"
#include "RecordFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

TrueFalseWidget::TrueFalseWidget(QWidget* parent)
    : ActivityWidget(QStringLiteral("True/False Quiz"), parent) {
    setup_true_false_ui();
}

void TrueFalseWidget::setup_true_false_ui() {
    num_questions = EditorForms::count_spin_box(1, 50, 3, this, [this] { update_questions(); });
    pass_percentage = EditorForms::spin_box(0, 100, 50, QStringLiteral("%"));
    progress_type = new QComboBox;
    progress_type->addItems({QStringLiteral("dots"), QStringLiteral("textual")});
    settings_layout->addWidget(EditorForms::form_group(
        QStringLiteral("Quiz Settings"), {{QStringLiteral("Number of Questions:"), num_questions},
                                          {QStringLiteral("Pass Percentage:"), pass_percentage},
                                          {QStringLiteral("Progress Type:"), progress_type}}));

    show_intro_page = EditorForms::check_box(QStringLiteral("Show Intro Page"), false);
    random_questions = EditorForms::check_box(QStringLiteral("Random Questions"), false);
    disable_backwards =
        EditorForms::check_box(QStringLiteral("Disable Backwards Navigation"), false);
    enable_retry = EditorForms::check_box(QStringLiteral("Enable Retry"), true);
    settings_layout->addWidget(
        EditorForms::lines_group(QStringLiteral("Behavior"), {{show_intro_page, random_questions},
                                                              {disable_backwards, enable_retry}}));
    settings_layout->addStretch();

    const RowsArea rows = add_rows_area();
    questions_scroll = rows.scroll;
    questions_widget = rows.widget;
    questions_layout = rows.layout;

    language_mapping = PlayerTextTable(QStringLiteral(":/editors/data/true_false.json"));
    language_mapping_G = PlayerTextTable(QStringLiteral(":/editors/data/true_false_g.json"));
    language_mapping_SB = PlayerTextTable(QStringLiteral(":/editors/data/true_false_sb.json"));
    update_questions();
}

void TrueFalseWidget::update_questions() {
    ItemRows::resize(question_widgets, questions_layout, num_questions->value(),
                     &TrueFalseQuestionRow::create);
}

Json TrueFalseWidget::question_record(const TrueFalseQuestionRow& row, const Json& texts) const {
    Json params = Json::object();
    params["media"] = {{"disableImageZooming", false}};
    params["correct"] = row.correct_answer->currentText().toLower().toStdString();
    params["behaviour"] = {
        {"enableRetry", enable_retry->isChecked()},
        {"enableSolutionsButton", true},
        {"enableCheckButton", true},
        {"confirmCheckDialog", false},
        {"confirmRetryDialog", false},
        {"autoCheck", false},
        {"feedbackOnCorrect", RecordFields::escaped(row.correct_feedback->text())},
        {"feedbackOnWrong", RecordFields::escaped(row.wrong_feedback->text())}};
    params["l10n"] = texts.at("l10n");
    params["confirmCheck"] = texts.at("confirmCheck");
    params["confirmRetry"] = texts.at("confirmRetry");
    params["question"] = RecordFields::paragraph(row.question_text->toPlainText());

    Json question = Json::object();
    question["params"] = std::move(params);
    question["library"] = "H5P.TrueFalse 1.8";
    question["metadata"] = {{"contentType", "True/False Question"},
                            {"license", "U"},
                            {"title", "Untitled True/False Question"},
                            {"authors", Json::array()},
                            {"changes", Json::array()},
                            {"extraTitle", "Untitled True/False Question"}};
    question["subContentId"] = RecordFields::new_sub_content_id();
    return question;
}

Json TrueFalseWidget::get_activity_data() {
    Json questions = Json::array();
    const QString language = output_language();
    const Json& texts = language_mapping.entry_for(language);
    const Json& set_texts = language_mapping_G.entry_for(language);
    const Json& start_button = language_mapping_SB.entry_for(language);
    for (const TrueFalseQuestionRow& row : question_widgets)
        questions.push_back(question_record(row, texts));

    Json record = Json::object();
    record["introPage"] = {{"showIntroPage", show_intro_page->isChecked()},
                           {"startButtonText", start_button.at("startButtonText")},
                           {"introduction", ""}};
    record["progressType"] = progress_type->currentText().toStdString();
    record["passPercentage"] = pass_percentage->value();
    record["questions"] = std::move(questions);
    record["disableBackwardsNavigation"] = disable_backwards->isChecked();
    record["randomQuestions"] = random_questions->isChecked();
    record["endGame"] = set_texts.at("endGame");
    record["override"] = {{"checkButton", true}};
    record["texts"] = set_texts.at("texts");
    return record;
}
