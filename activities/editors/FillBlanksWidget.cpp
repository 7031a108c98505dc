/*
 * Builds the fill-in-the-blanks editor and its player record. Setup fills the settings tab with
 * the task description, exercise text, blank count, button labels and behaviour switches, puts the
 * feedback messages on the content tab, and loads two player text tables. get_activity_data takes
 * texts from both tables, the first through player_texts and the second through entry_for with
 * morvish's language. It writes them around the escaped task and exercise text, together with a
 * behaviour set that is partly fixed.
 */
#include "FillBlanksWidget.h"

#include "EditorForms.h"
#include "RecordFields.h"

#include <QGroupBox>
#include <QRegularExpression>

namespace {

constexpr const char* exercise_text = "*Berlin* is the capital of Germany.\n"
                                      "*Washington* is the capital of the US.\n"
                                      "*Beijing* is the capital of China.";

// Keys copied from the second table, which must hold each of them, since at() throws on a missing
// key.
constexpr const char* table_g_texts[] = {"showSolutions", "tryAgain",        "checkAnswer",
                                         "notFilledOut",  "answerIsCorrect", "answerIsWrong"};
// Keys copied from the first table, under the same rule.
constexpr const char* fill_blanks_table_texts[] = {"answeredCorrectly", "answeredIncorrectly",
                                                   "solutionLabel",     "inputLabel",
                                                   "inputHasTipLabel",  "tipLabel"};

} // namespace

FillBlanksWidget::FillBlanksWidget(QWidget* parent)
    : ActivityWidget(QStringLiteral("Fill in the Blanks"), parent) {
    setup_fill_blanks_ui();
}

void FillBlanksWidget::setup_fill_blanks_ui() {
    task_description = EditorForms::text_edit(
        QStringLiteral("Insert the missing words in this text about berries found in Norwegian "
                       "forests and mountainous regions."),
        80);
    text_content = EditorForms::text_edit(QString::fromUtf8(exercise_text), 120);
    // A plain spin box from 1 to 20 with no rebuild connected.
    num_blanks = EditorForms::spin_box(1, 20, 5);
    settings_layout->addWidget(
        EditorForms::form_group(QStringLiteral("Basic Settings"),
                                {{QStringLiteral("Task Description:"), task_description},
                                 {QStringLiteral("Text with Blanks (use *word*):"), text_content},
                                 {QStringLiteral("Number of Blanks:"), num_blanks}}));

    settings_layout->addWidget(EditorForms::line_edits_group(
        QStringLiteral("Button Labels"),
        {{&check_button, "Check Button:", "Check"},
         {&try_again_button, "Try Again Button:", "Retry"},
         {&show_solution_button, "Show Solution Button:", "Show solution"}}));

    settings_layout->addWidget(EditorForms::check_boxes_group(
        QStringLiteral("Behavior Settings"),
        {{{&enable_retry, "Enable Retry", true},
          {&enable_solutions_button, "Enable Solutions Button", true}},
         {{&auto_check, "Auto Check", false}, {&case_sensitive, "Case Sensitive", true}}}));

    // These go to content_layout, the content tab, not the settings tab.
    content_layout->addWidget(EditorForms::line_edits_group(
        QStringLiteral("Feedback Messages"),
        {{&not_filled_message, "Not Filled Message:", "Please fill in all blanks to view solution"},
         {&correct_answer_message, "Correct Answer:", "':ans' is correct"},
         {&wrong_answer_message, "Wrong Answer:", "':ans' is wrong"},
         {&score_message, "Score Message:", "You got @score of @total points"}}));

    language_mapping = PlayerTextTable(QStringLiteral(":/editors/data/fill_blanks.json"));
    language_mapping_G = PlayerTextTable(QStringLiteral(":/editors/data/fill_blanks_g.json"));
}

std::pair<QString, QStringList> FillBlanksWidget::parse_text_with_blanks(const QString& text) {
    // '*', the shortest run without a line break, '*'; '.' stops at line breaks by default.
    static const QRegularExpression answer_mark(QStringLiteral(R"(\*(.*?)\*)"));
    QStringList answers;
    // Lazy matching makes "*a* and *b*" two marks, a and b; "**" gives an empty answer.
    for (const QRegularExpressionMatch& match : answer_mark.globalMatch(text))
        answers.append(match.captured(1));
    QString blanked = text;
    // Each mark, stars included, becomes the same eleven underscores; with the default text, the
    // answers are Berlin, Washington and Beijing.
    blanked.replace(answer_mark, QStringLiteral("___________"));
    return {blanked, answers};
}

Json FillBlanksWidget::get_activity_data() {
    const QString exercise = text_content->toPlainText();
    const Json& main_texts = player_texts(language_mapping);
    const Json& g_texts = language_mapping_G.entry_for(morvish->get_language());

    // Both texts are plain text in this content type: escaped, with no markup around them.
    Json record = Json::object();
    record["text"] = RecordFields::escaped(task_description->toPlainText());
    for (const char* key : table_g_texts)
        record[key] = g_texts.at(key);
    for (const char* key : fill_blanks_table_texts)
        record[key] = main_texts.at(key);
    // ticked takes the four switches; the six keys set below keep the same values whatever the
    // editor shows.
    Json behaviour = RecordFields::ticked({{"enableRetry", enable_retry},
                                           {"enableSolutionsButton", enable_solutions_button},
                                           {"autoCheck", auto_check},
                                           {"caseSensitive", case_sensitive}});
    behaviour["showSolutionsRequiresInput"] = true;
    behaviour["separateLines"] = false;
    behaviour["confirmCheckDialog"] = false;
    behaviour["confirmRetryDialog"] = false;
    behaviour["enableCheckButton"] = true;
    behaviour["acceptSpellingErrors"] = false;
    record["behaviour"] = std::move(behaviour);
    // These four keys also come from the first table and throw if it lacks them.
    record["confirmCheck"] = main_texts.at("confirmCheck");
    record["confirmRetry"] = main_texts.at("confirmRetry");
    // The whole exercise is one question; its '*' marks survive escaping, which touches only & < >
    // and double quotes.
    record["questions"] = Json::array({RecordFields::escaped(exercise)});
    record["overallFeedback"] = main_texts.at("overallFeedback");
    record["scoreBarLabel"] = main_texts.at("scoreBarLabel");
    record["media"] = Json{{"disableImageZooming", false}};
    return record;
}
