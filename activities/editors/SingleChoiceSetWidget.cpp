/*
 * Builds the single choice set editor, with quiz and behaviour settings on the settings tab and
 * question rows in a scroll area. The constructor runs setup once. Setup creates questions_layout
 * and loads the text table before update_questions makes the first rows, and the count box reruns
 * update_questions on each change. get_activity_data reads the rows, the boxes and the output
 * language's table entry together. It drops incomplete rows and gives each question it keeps a new
 * sub-content id.
 */
#include "SingleChoiceSetWidget.h"

#include "EditorForms.h"
#include "ItemRows.h"
#include "RecordFields.h"
#include "StartShowingEdit.h"

#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>

SingleChoiceSetWidget::SingleChoiceSetWidget(QWidget* parent)
    : ActivityWidget(QStringLiteral("Single Choice Set Quiz"), parent) {
    setup_single_choice_ui();
}

void SingleChoiceSetWidget::setup_single_choice_ui() {
    add_quiz_settings();
    add_behaviour_settings();
    settings_layout->addStretch();

    const RowsArea area = add_rows_area();
    questions_scroll = area.scroll;
    questions_widget = area.widget;
    questions_layout = area.layout;

    // The table is loaded here and read later by get_activity_data through player_texts.
    language_mapping = PlayerTextTable(QStringLiteral(":/editors/data/single_choice_set.json"));
    // Makes the starting rows, three because the count box starts at 3.
    update_questions();
}

void SingleChoiceSetWidget::add_quiz_settings() {
    // The handler needs questions_layout, which setup_single_choice_ui assigns only after this
    // group is built.
    num_questions = EditorForms::count_spin_box(1, 50, 3, this, [this] { update_questions(); });
    pass_percentage = EditorForms::spin_box(0, 100, 50, QStringLiteral("%"));
    settings_layout->addWidget(EditorForms::form_group(
        QStringLiteral("Quiz Settings"), {{QStringLiteral("Number of Questions:"), num_questions},
                                          {QStringLiteral("Pass Percentage:"), pass_percentage}}));
}

void SingleChoiceSetWidget::add_behaviour_settings() {
    QGroupBox* group = EditorForms::check_boxes_group(
        QStringLiteral("Behavior"),
        {{{&sound_effects, "Sound Effects", true}, {&enable_retry, "Enable Retry", true}},
         {{&enable_solutions, "Enable Solutions Button", true},
          {&auto_continue, "Auto Continue", true}}});

    QFormLayout* timeouts = EditorForms::form();
    // Both timeouts range from 0 to 10000 ms, start at 1000 and are written into behaviour as they
    // stand.
    timeout_correct = EditorForms::spin_box(0, 10000, 1000, QStringLiteral(" ms"));
    timeouts->addRow(QStringLiteral("Timeout Correct:"), timeout_correct);
    timeout_wrong = EditorForms::spin_box(0, 10000, 1000, QStringLiteral(" ms"));
    timeouts->addRow(QStringLiteral("Timeout Wrong:"), timeout_wrong);
    // Appends the timeout form below the two rows of boxes, inside the same Behavior group.
    qobject_cast<QVBoxLayout*>(group->layout())->addLayout(timeouts);
    settings_layout->addWidget(group);
}

void SingleChoiceSetWidget::update_questions() {
    // new_row is static, so a new row depends only on its number counted from 1.
    ItemRows::resize(question_widgets, questions_layout, num_questions->value(), new_row);
}

SingleChoiceQuestionRow SingleChoiceSetWidget::new_row(int number) {
    auto* frame = new QFrame;
    auto* layout = new QVBoxLayout(frame);
    auto* heading = new QLabel(QStringLiteral("Question %1").arg(number));
    heading->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    layout->addWidget(heading);
    auto* question_label = new QLabel(QStringLiteral("Question Text:"));
    layout->addWidget(question_label);
    // The row starts with no answers; the loop below adds exactly three.
    SingleChoiceQuestionRow row{frame, new StartShowingEdit, {}};
    row.question_text->setPlaceholderText(QStringLiteral("Enter question %1 here...").arg(number));
    question_label->setBuddy(row.question_text);
    layout->addWidget(row.question_text);
    layout->addWidget(new QLabel(QStringLiteral("Answers:")));
    for (int answer = 1; answer <= 3; ++answer) {
        auto* input = new StartShowingEdit;
        input->setPlaceholderText(QStringLiteral("Answer %1").arg(answer));
        // Which answer it is, the first being the right one, still shows once it is filled.
        input->setToolTip(input->placeholderText());
        layout->addWidget(input);
        row.answer_inputs.append(input);
    }
    return row;
}

Json SingleChoiceSetWidget::get_activity_data() {
    Json record = RecordFields::object_with_room(4);
    record["choices"] = choices();
    // texts is the output language's entry; its l10n and overallFeedback values are copied
    // unchanged.
    const Json& texts = player_texts(language_mapping);
    record["behaviour"] = behaviour();
    record["l10n"] = texts.at("l10n");
    // One feedback band covers every score from 0 to 100.
    record["overallFeedback"] =
        Json::array({{{"from", 0}, {"to", 100}, {"feedback", texts.at("overallFeedback")}}});
    return record;
}

Json SingleChoiceSetWidget::choices() const {
    Json items = Json::array();
    for (const SingleChoiceQuestionRow& row : question_widgets) {
        // Texts are trimmed, so a field holding only spaces counts as empty.
        const QString question = row.question_text->text().trimmed();
        QStringList answers;
        for (const QLineEdit* input : row.answer_inputs)
            answers.append(input->text().trimmed());
        // The first input holds the correct answer: without it the row has no answer to find.
        if (question.isEmpty() || answers.first().isEmpty())
            continue;
        // Empty later answers are dropped: "Paris", "", "Rome" gives the two answers "Paris" and
        // "Rome", with the correct one still first.
        answers.removeAll(QString());
        // For example, "Capital?" with answers "Paris", "", "" keeps one answer, so the row is
        // skipped.
        if (answers.size() < 2)
            continue;

        Json item = Json::object();
        item["question"] = RecordFields::escaped(question);
        item["answers"] = Json::array();
        for (const QString& answer : answers)
            item["answers"].push_back(RecordFields::escaped(answer));
        // The id is new on each call, so two exports of the same rows carry different ids.
        item["subContentId"] = RecordFields::new_sub_content_id();
        items.push_back(std::move(item));
    }
    return items;
}

Json SingleChoiceSetWidget::behaviour() const {
    Json behaviour = Json::object();
    behaviour["timeoutCorrect"] = timeout_correct->value();
    behaviour["timeoutWrong"] = timeout_wrong->value();
    behaviour["soundEffectsEnabled"] = sound_effects->isChecked();
    behaviour["enableRetry"] = enable_retry->isChecked();
    behaviour["enableSolutionsButton"] = enable_solutions->isChecked();
    // The pass percentage goes inside behaviour here, not at set level.
    behaviour["passPercentage"] = pass_percentage->value();
    behaviour["autoContinue"] = auto_continue->isChecked();
    return behaviour;
}
