/*
 * Builds the true/false editor on the question-set base. Each statement row becomes an
 * "H5P.TrueFalse 1.8" sub-content record, and set_record wraps them all. Three text tables are
 * loaded before the first rows are made: one for each question and the G and SB tables for the
 * set. All three are read for the same output language at export.
 */
#include "TrueFalseWidget.h"

#include "ItemRows.h"
#include "RecordFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

TrueFalseWidget::TrueFalseWidget(QWidget* parent)
    : QuestionSetWidget(QStringLiteral("True/False Quiz"), parent) {
    setup_true_false_ui();
}

void TrueFalseWidget::setup_true_false_ui() {
    // This comes first because update_questions needs num_questions and questions_layout.
    add_set_settings();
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
    Json params = RecordFields::object_with_room(8);
    params["media"] = {{"disableImageZooming", false}};
    // "True" becomes "true" and "False" becomes "false".
    params["correct"] = row.correct_answer->currentText().toLower().toStdString();
    // Retry follows the set's box and the feedback texts are escaped; every other switch is fixed.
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
    // The plain text is escaped and wrapped, so "a < b" becomes "<p>a &lt; b</p>".
    params["question"] = RecordFields::paragraph(row.question_text->toPlainText());

    Json question = RecordFields::object_with_room(4);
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
    // The language is read once, so every table uses the same one for this export.
    const QString language = output_language();
    const Json& texts = language_mapping.entry_for(language);
    for (const TrueFalseQuestionRow& row : question_widgets)
        questions.push_back(question_record(row, texts));

    // The G entry supplies endGame and texts; the SB entry supplies the start button text.
    return set_record(std::move(questions), language_mapping_G.entry_for(language),
                      language_mapping_SB.entry_for(language));
}
