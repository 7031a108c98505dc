#include "MultipleChoiceWidget.h"

#include "EditorForms.h"
#include "ItemRows.h"
#include "PlayerTextTable.h"

#include <QGroupBox>

MultipleChoiceWidget::MultipleChoiceWidget(QWidget* parent)
    : ActivityWidget(QStringLiteral("Multiple Choice Set"), parent) {
    setup_multiple_choice_ui();
}

void MultipleChoiceWidget::setup_multiple_choice_ui() {
    add_quiz_settings();
    add_behaviour_settings();
    settings_layout->addStretch();

    const RowsArea area = add_rows_area();
    questions_scroll = area.scroll;
    questions_widget = area.widget;
    questions_layout = area.layout;
    questions_layout->addStretch(); // panels stay at the top

    update_questions();
}

void MultipleChoiceWidget::add_quiz_settings() {
    num_questions = EditorForms::count_spin_box(1, 50, 3, this, [this] { update_questions(); });
    pass_percentage = EditorForms::spin_box(0, 100, 50, QStringLiteral("%"));
    progress_type = new QComboBox;
    progress_type->addItems({QStringLiteral("dots"), QStringLiteral("textual")});
    settings_layout->addWidget(EditorForms::form_group(
        QStringLiteral("Quiz Settings"), {{QStringLiteral("Number of Questions:"), num_questions},
                                          {QStringLiteral("Pass Percentage:"), pass_percentage},
                                          {QStringLiteral("Progress Type:"), progress_type}}));
}

void MultipleChoiceWidget::add_behaviour_settings() {
    show_intro_page = EditorForms::check_box(QStringLiteral("Show Intro Page"), false);
    random_questions = EditorForms::check_box(QStringLiteral("Random Questions"), false);
    disable_backwards =
        EditorForms::check_box(QStringLiteral("Disable Backwards Navigation"), false);
    enable_retry = EditorForms::check_box(QStringLiteral("Enable Retry"), true);
    settings_layout->addWidget(
        EditorForms::lines_group(QStringLiteral("Behavior"), {{show_intro_page, random_questions},
                                                              {disable_backwards, enable_retry}}));
}

void MultipleChoiceWidget::update_questions() {
    ItemRows::resize(question_widgets, questions_layout, num_questions->value(), [](int number) {
        auto* panel = new MultipleChoiceQuestionWidget(number);
        return MultipleChoiceQuestionRow{panel, panel};
    });
}

Json MultipleChoiceWidget::get_activity_data() {
    const PlayerTextTable set_texts(QStringLiteral(":/editors/data/true_false_g.json"));
    const PlayerTextTable start_texts(QStringLiteral(":/editors/data/true_false_sb.json"));
    const QString language = output_language();
    const Json& texts = set_texts.entry_for(language);
    const Json& start = start_texts.entry_for(language);

    Json questions = Json::array();
    for (const MultipleChoiceQuestionRow& row : question_widgets)
        questions.push_back(row.widget->get_question_data());

    Json intro = Json::object();
    intro["showIntroPage"] = show_intro_page->isChecked();
    intro["startButtonText"] = start.at("startButtonText");
    intro["introduction"] = "";

    Json record = Json::object();
    record["introPage"] = intro;
    record["progressType"] = progress_type->currentText().toStdString();
    record["passPercentage"] = pass_percentage->value();
    record["questions"] = std::move(questions);
    record["disableBackwardsNavigation"] = disable_backwards->isChecked();
    record["randomQuestions"] = random_questions->isChecked();
    record["endGame"] = texts.at("endGame");
    record["override"] = {{"checkButton", true}};
    record["texts"] = texts.at("texts");
    return record;
}
