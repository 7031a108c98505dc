/*
 * Editor of a crossword. setup_crossword_ui fills the settings tab with the word count,
 * description, solution word and behaviour boxes, and takes a rows area on the content tab for the
 * words. The count box calls update_words, which keeps one CrosswordWordRow per word.
 * get_activity_data reads the rows and settings afresh on each call and adds the player texts for
 * the current output language.
 */
#include "CrosswordWidget.h"

#include "EditorForms.h"
#include "ItemRows.h"
#include "RecordFields.h"
#include "StartShowingEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

CrosswordWidget::CrosswordWidget(QWidget* parent)
    : ActivityWidget(QStringLiteral("Crossword"), parent) {
    setup_crossword_ui();
}

void CrosswordWidget::setup_crossword_ui() {
    // A change of the count box calls update_words, which adds or removes rows.
    num_words = EditorForms::count_spin_box(2, 50, 5, this, [this] { update_words(); });
    task_description = EditorForms::text_edit(QStringLiteral("Solve the crossword puzzle"), 80);
    overall_solution = new StartShowingEdit;
    overall_solution->setPlaceholderText(QStringLiteral("Optional solution word"));

    settings_layout->addWidget(EditorForms::form_group(
        QStringLiteral("Basic Settings"), {{QStringLiteral("Number of Words:"), num_words},
                                           {QStringLiteral("Description:"), task_description},
                                           {QStringLiteral("Solution Word:"), overall_solution}}));
    settings_layout->addWidget(EditorForms::check_boxes_group(
        QStringLiteral("Behavior"), {{{&instant_feedback, "Instant Feedback", false},
                                      {&score_words, "Score Words", true},
                                      {&enable_retry, "Enable Retry", true}}}));
    settings_layout->addStretch();

    // The rows area's parts are kept so that update_words can insert rows into words_layout.
    const RowsArea rows = add_rows_area();
    words_scroll = rows.scroll;
    words_widget = rows.widget;
    words_layout = rows.layout;

    // The table is read from a resource file here; the entry for a language is chosen only when a
    // record is built.
    language_mapping = PlayerTextTable(QStringLiteral(":/editors/data/crossword.json"));
    // The first call makes as many rows as the count box starts with.
    update_words();
}

void CrosswordWidget::update_words() {
    // New rows come from CrosswordWordRow::create, which takes the row's number.
    ItemRows::resize(word_widgets, words_layout, num_words->value(), &CrosswordWordRow::create);
}

Json CrosswordWidget::get_activity_data() {
    Json words = Json::array();
    // player_texts opens a fresh settings store each time, so a language changed since the editor
    // was made is used.
    const Json& texts = player_texts(language_mapping);
    // One word object per row, in row order: answer and clue escaped, orientation the combo box's
    // "across" or "down", fixWord always false.
    for (const CrosswordWordRow& row : word_widgets)
        words.push_back({{"answer", RecordFields::escaped(row.answer->text())},
                         {"clue", RecordFields::escaped(row.clue->text())},
                         {"orientation", row.orientation->currentText().toStdString()},
                         {"fixWord", false}});
    Json record = RecordFields::object_with_room(6);
    record["words"] = std::move(words);
    record["taskDescription"] = RecordFields::escaped(task_description->toPlainText());
    record["overallSolution"] = RecordFields::escaped(overall_solution->text());
    record["behaviour"] = {{"enableInstantFeedback", instant_feedback->isChecked()},
                           {"scoreWords", score_words->isChecked()},
                           {"enableRetry", enable_retry->isChecked()}};
    // l10n and a11y are copied as they stand from the table's entry for the language.
    record["l10n"] = texts.at("l10n");
    record["a11y"] = texts.at("a11y");
    return record;
}
