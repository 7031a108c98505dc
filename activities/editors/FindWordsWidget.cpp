/*
 * Builds the word-search editor's form and turns it into the record the player reads. The
 * constructor lays out the basic settings, the direction boxes, the behaviour boxes and the
 * labels, then loads the player text table. The orientation table drives two steps through
 * pointers to members: building the eight boxes and writing their flags, so both always agree.
 * get_activity_data gathers the direction flags, the fill pool and the ticked options. It takes
 * the button and message texts from the output language's table and adds the heading, the task
 * description and the cleaned word list.
 */
#include "FindWordsWidget.h"

#include "EditorForms.h"
#include "EscapedLengthValidator.h"
#include "RecordFields.h"
#include "StartShowingEdit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QRegularExpression>
#include <QTextEdit>

namespace {

// One direction a word may run in: its box, where the box sits and its key in the record.
struct Orientation {
    // A pointer to member, so one static table reaches the boxes of whichever widget reads it
    // through this->*box.
    QCheckBox* FindWordsWidget::* box;
    const char* label;
    int row;
    int column;
    const char* key;
};

// Adding a direction needs a member in the header and a row here; the grid position comes from row
// and column, and the record's "orientations" object from key.
constexpr Orientation orientation_grid[] = {
    {&FindWordsWidget::horizontal, "Horizontal", 0, 0, "horizontal"},
    {&FindWordsWidget::horizontal_back, "Horizontal Backward", 0, 1, "horizontalBack"},
    {&FindWordsWidget::vertical, "Vertical", 1, 0, "vertical"},
    {&FindWordsWidget::vertical_up, "Vertical Up", 1, 1, "verticalUp"},
    {&FindWordsWidget::diagonal, "Diagonal", 2, 0, "diagonal"},
    {&FindWordsWidget::diagonal_back, "Diagonal Backward", 2, 1, "diagonalBack"},
    {&FindWordsWidget::diagonal_up, "Diagonal Up", 3, 0, "diagonalUp"},
    {&FindWordsWidget::diagonal_up_back, "Diagonal Up Backward", 3, 1, "diagonalUpBack"},
};

// The player keeps no more of the heading than this, counted as the record holds it.
constexpr int word_list_header_limit = 20;

// Each key is copied from the table's "l10n" object, so every one must exist there or at() throws.
constexpr const char* find_words_table_texts[] = {"check", "tryAgain",  "showSolution",
                                                  "found", "timeSpent", "score"};

} // namespace

FindWordsWidget::FindWordsWidget(QWidget* parent)
    : ActivityWidget(QStringLiteral("Find the Words"), parent) {
    setup_find_words_ui();
}

void FindWordsWidget::setup_find_words_ui() {
    add_basic_group();
    add_orientations_group();
    add_behaviour_group();
    add_labels_and_messages();
    // Loaded after the groups are built; the PlayerTextTable constructor throws when the data file
    // is absent, which ends the widget's construction.
    language_mapping = PlayerTextTable(QStringLiteral(":/editors/data/find_words.json"));
}

void FindWordsWidget::add_basic_group() {
    task_description = new StartShowingEdit(QStringLiteral("Find the words in the grid below"));
    word_list = EditorForms::text_edit(QStringLiteral("word1,word2,word3,word4,word5"), 120);
    // Unicode's line breaking finds no break after a comma between letters, so a list without
    // spaces, as the AI writes it, would be cut inside a word; it runs on and scrolls instead.
    word_list->setWordWrapMode(QTextOption::WordWrap);
    num_words = EditorForms::spin_box(1, 20, 5);
    fill_pool = new StartShowingEdit(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    word_list_header = new StartShowingEdit(QStringLiteral("Words to Find"));
    EscapedLengthValidator::limit_field(word_list_header, word_list_header_limit);
    settings_layout->addWidget(
        EditorForms::form_group(QStringLiteral("Basic Settings"),
                                {{QStringLiteral("Task Description:"), task_description},
                                 {QStringLiteral("Word List (comma-separated):"), word_list},
                                 {QStringLiteral("Number of words:"), num_words},
                                 {QStringLiteral("Fill Pool (random letters):"), fill_pool},
                                 {QStringLiteral("Word List Header:"), word_list_header}}));
}

void FindWordsWidget::add_behaviour_group() {
    // The behaviour boxes go to content_layout, while the basic settings and the directions go to
    // settings_layout.
    content_layout->addWidget(
        EditorForms::check_boxes_group(QStringLiteral("Behavior Settings"),
                                       {{{&prefer_overlap, "Prefer Word Overlap", true}},
                                        {{&show_vocabulary, "Show Vocabulary List", true}},
                                        {{&enable_show_solution, "Enable Show Solution", true}},
                                        {{&enable_retry, "Enable Retry", true}}}));
}

void FindWordsWidget::add_labels_and_messages() {
    // The button labels and feedback texts are only shown; get_activity_data writes the table's
    // texts under these names instead.
    content_layout->addWidget(EditorForms::line_edits_group(
        QStringLiteral("Button Labels"),
        {{&check_button, "Check Button:", "Check"},
         {&try_again_button, "Try Again Button:", "Retry"},
         {&show_solution_button, "Show Solution Button:", "Show Solution"}}));

    content_layout->addWidget(EditorForms::line_edits_group(
        QStringLiteral("Feedback Messages"),
        {{&found_message, "Found Message:", "@found of @totalWords found"},
         {&time_spent_label, "Time Spent Label:", "Time Spent"},
         {&score_message, "Score Message:", "You got @score of @total points"}}));
}

void FindWordsWidget::add_orientations_group() {
    auto* group = new QGroupBox(QStringLiteral("Search Orientations"));
    auto* grid = new QGridLayout;
    for (const Orientation& orientation : orientation_grid) {
        // A reference to the member itself, so the assignment fills the widget's field; a copy
        // would leave the field null for orientations() to dereference.
        QCheckBox*& box = this->*orientation.box;
        box = EditorForms::check_box(QString::fromUtf8(orientation.label), true);
        grid->addWidget(box, orientation.row, orientation.column);
    }
    group->setLayout(grid);
    settings_layout->addWidget(group);
}

// For example "cat, dog\n\nsea lion,<b>" splits into "cat", " dog", "", "sea lion" and "<b>".
// These become "cat", "dog", "", "sealion" and "b", and the result is "cat,dog,sealion,b".
QString FindWordsWidget::player_word_list(const QString& typed) {
    // Static, so each pattern is compiled once and shared by every call.
    static const QRegularExpression separators(QStringLiteral("[,\\n]"));
    // The player builds its grid from the list as written, so a word can hold nothing a page
    // could read as markup; such characters are dropped.
    static const QRegularExpression markup_characters(QStringLiteral("[<>&\"]"));
    QStringList words;
    for (QString word : typed.split(separators)) {
        // Removing inner spaces joins a two-word entry into one, since the player's grid has no
        // room for blanks.
        word = word.trimmed().remove(QLatin1Char(' ')).remove(markup_characters);
        if (!word.isEmpty())
            words.append(word);
    }
    return words.join(QLatin1Char(','));
}

Json FindWordsWidget::orientations() const {
    Json flags = Json::object();
    for (const Orientation& orientation : orientation_grid)
        flags[orientation.key] = (this->*orientation.box)->isChecked();
    return flags;
}

Json FindWordsWidget::get_activity_data() {
    // Only the entry's "l10n" object is used; at() throws if the entry lacks it.
    const Json& texts = player_texts(language_mapping).at("l10n");

    Json behaviour = Json::object();
    behaviour["orientations"] = orientations();
    // The fill pool is escaped, unlike the word list, which is written as it comes out of
    // player_word_list.
    behaviour["fillPool"] = RecordFields::escaped(fill_pool->text());
    behaviour.update(RecordFields::ticked({{"preferOverlap", prefer_overlap},
                                           {"showVocabulary", show_vocabulary},
                                           {"enableShowSolution", enable_show_solution},
                                           {"enableRetry", enable_retry}}));
    Json l10n = Json::object();
    // Taken from the table, not from the line edits the teacher sees.
    for (const char* key : find_words_table_texts)
        l10n[key] = texts.at(key);
    // The heading is the one l10n text taken from the form; its field's input is already limited
    // to the length the player keeps.
    l10n["wordListHeader"] = RecordFields::escaped(word_list_header->text());

    Json record = Json::object();
    record["taskDescription"] = RecordFields::escaped(task_description->text());
    // The plain text of the box, so line breaks reach player_word_list as separators.
    record["wordList"] = player_word_list(word_list->toPlainText()).toStdString();
    record["behaviour"] = std::move(behaviour);
    record["l10n"] = std::move(l10n);
    return record;
}
