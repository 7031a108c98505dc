/*
 * Holds what the question panels share: the question box and the two scoring boxes, the choice
 * count box, the heading row and the multiple choice text table. A subclass lays these out and
 * supplies answers(). get_question_data then builds one H5P.MultiChoice record from them with
 * mostly fixed behaviour settings. The texts come from the language its Morvish object reports,
 * and the metadata titles the question by its number.
 */
#include "QuestionPanel.h"

#include "EditorForms.h"
#include "RecordFields.h"

#include <QFont>
#include <QLabel>

QuestionPanel::QuestionPanel(int question_number, std::string behaviour_type, QWidget* parent)
    : QFrame(parent)
    , question_number(question_number)
    , question_text(new QTextEdit(this))
    , single_point(new QCheckBox(QStringLiteral("Single Point Scoring"), this))
    , random_answers(new QCheckBox(QStringLiteral("Random Answer Order"), this))
    , language_mapping(QStringLiteral(":/editors/data/multiple_choice.json"))
    , behaviour_type_(std::move(behaviour_type)) {
    setFrameStyle(QFrame::Box);
    question_text->setMaximumHeight(80);
    // Random order starts ticked, single point scoring unticked.
    random_answers->setChecked(true);
}

QHBoxLayout* QuestionPanel::heading_row(QSpinBox* choice_count) {
    auto* row = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("Question %1").arg(question_number));
    heading->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    row->addWidget(heading);
    row->addWidget(new QLabel(QStringLiteral("Choices:")));
    row->addWidget(choice_count);
    row->addStretch();
    return row;
}

QSpinBox* QuestionPanel::new_choice_count() {
    // Two to seven choices, four at start.
    return EditorForms::spin_box(2, 7, 4);
}

Json QuestionPanel::get_question_data() {
    // The subclass's answers are gathered first.
    Json answer_records = answers();
    // A new Morvish replaces any earlier one on each call, and its language picks the texts.
    morvish = std::make_shared<Morvish>();
    const Json& texts = language_mapping.entry_for(morvish->get_language());

    // Everything but the type and the two boxes is fixed for every question.
    Json behaviour = Json::object();
    behaviour["enableRetry"] = true;
    behaviour["enableSolutionsButton"] = true;
    behaviour["enableCheckButton"] = true;
    behaviour["type"] = behaviour_type_;
    behaviour["singlePoint"] = single_point->isChecked();
    behaviour["randomAnswers"] = random_answers->isChecked();
    behaviour["showSolutionsRequiresInput"] = true;
    behaviour["confirmCheckDialog"] = false;
    behaviour["confirmRetryDialog"] = false;
    behaviour["autoCheck"] = false;
    behaviour["passPercentage"] = 100;
    behaviour["showScorePoints"] = true;

    Json params = RecordFields::object_with_room(8);
    params["media"] = {{"disableImageZooming", false}};
    params["answers"] = std::move(answer_records);
    // One feedback band covering scores from 0 to 100.
    params["overallFeedback"] = Json::array({{{"from", 0}, {"to", 100}}});
    params["behaviour"] = std::move(behaviour);
    params["UI"] = texts.at("UI");
    params["confirmCheck"] = texts.at("confirmCheck");
    params["confirmRetry"] = texts.at("confirmRetry");
    params["question"] = RecordFields::element("p", question_text->toPlainText());

    Json record = RecordFields::object_with_room(4);
    record["params"] = std::move(params);
    record["library"] = "H5P.MultiChoice 1.16";
    record["metadata"] = metadata();
    // A new id on each call, so two calls give the same question different ids.
    record["subContentId"] = RecordFields::new_sub_content_id();
    return record;
}

Json QuestionPanel::metadata() const {
    // Question 3 gives "Untitled Multiple Choice 3", used as both title and extra title.
    const std::string title = "Untitled Multiple Choice " + std::to_string(question_number);
    Json metadata = Json::object();
    metadata["contentType"] = "Multiple Choice";
    metadata["license"] = "U";
    metadata["title"] = title;
    metadata["authors"] = Json::array();
    metadata["changes"] = Json::array();
    metadata["extraTitle"] = title;
    return metadata;
}
