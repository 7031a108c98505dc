/*
 * Builds the drag-the-words editor and its player record. Setup lays out the settings groups, the
 * two row areas on the content tab and the player text table, then fills the rows. Editing the
 * text re-extracts the marked words, which sets num_words and rebuilds the word rows;
 * num_distractors resizes the distractor rows. get_activity_data ignores the word rows and reads
 * the marks straight from the text. It joins the non-empty distractors and writes the player texts
 * in two runs, before and after behaviour.
 */
#include "DragWordsWidget.h"

#include "DarkThemeText.h"
#include "EditorForms.h"
#include "ItemRows.h"
#include "RecordFields.h"
#include "StartShowingEdit.h"
#include "WordMarks.h"

#include <QFont>
#include <QFormLayout>

namespace {

// The player texts that stand in the record before "behaviour", in record order.
constexpr const char* texts_before_behaviour[] = {"checkAnswer",
                                                  "submitAnswer",
                                                  "tryAgain",
                                                  "showSolution",
                                                  "dropZoneIndex",
                                                  "empty",
                                                  "contains",
                                                  "ariaDraggableIndex",
                                                  "tipLabel",
                                                  "correctText",
                                                  "incorrectText",
                                                  "resetDropTitle",
                                                  "resetDropDescription",
                                                  "grabbed",
                                                  "cancelledDragging",
                                                  "correctAnswer",
                                                  "feedbackHeader"};
// Written after behaviour; as with the list above, every key must be in the table, or at() throws.
constexpr const char* texts_after_behaviour[] = {"scoreBarLabel", "a11yCheck", "a11yShowSolution",
                                                 "a11yRetry"};

// Fits both row structs, which hold the frame first and the edit second; the frame is capped at 80
// pixels high, and the label is kept at least label_width wide so the edits of a list line up.
template <class Row>
Row labelled_row(const QString& label_text, int label_width, const QString& text) {
    auto* frame = new QFrame;
    frame->setMaximumHeight(80);
    auto* layout = new QHBoxLayout(frame);
    auto* label = new QLabel(label_text);
    label->setMinimumWidth(label_width);
    layout->addWidget(label);
    auto* edit = new StartShowingEdit(text);
    layout->addWidget(edit);
    return Row{frame, edit};
}

} // namespace

DragWordsWidget::DragWordsWidget(QWidget* parent)
    : ActivityWidget(QStringLiteral("Drag the Words"), parent) {
    setup_drag_words_ui();
}

void DragWordsWidget::setup_drag_words_ui() {
    // Order matters: the rows areas must exist before extract_words_from_text and
    // update_distractors fill them, and the spin boxes and text field are wired so that nothing
    // rebuilds earlier.
    add_basic_group();
    add_text_group();
    add_behavior_group();
    settings_layout->addStretch();
    add_row_areas();
    language_mapping = PlayerTextTable(QStringLiteral(":/editors/data/drag_words.json"));
    extract_words_from_text();
    update_distractors();
}

void DragWordsWidget::add_basic_group() {
    basic_group = new QGroupBox(QStringLiteral("Exercise Settings"));
    QFormLayout* form = EditorForms::form(basic_group); // the counts below their label when narrow
    task_description =
        EditorForms::text_edit(QStringLiteral("Drag the words into the correct boxes"), 80);
    form->addRow(QStringLiteral("Task Description:"), task_description);

    counters_layout = new QHBoxLayout;
    counters_layout->addWidget(new QLabel(QStringLiteral("Words:")));
    num_words =
        EditorForms::count_spin_box(1, 20, 3, this, [this] { update_words(QStringList()); });
    counters_layout->addWidget(num_words);
    counters_layout->addWidget(new QLabel(QStringLiteral("Distractors:")));
    // Zero is allowed, which leaves no distractor rows at all.
    num_distractors = EditorForms::count_spin_box(0, 20, 2, this, [this] { update_distractors(); });
    counters_layout->addWidget(num_distractors);
    counters_layout->addStretch();
    form->addRow(QStringLiteral("Counts:"), counters_layout);
    settings_layout->addWidget(basic_group);
}

void DragWordsWidget::add_text_group() {
    text_group = new QGroupBox(QStringLiteral("Text Field"));
    auto* layout = new QVBoxLayout(text_group);
    auto* instruction = new QLabel(
        QStringLiteral("Enter your text with words to be dragged enclosed in (*word*):"));
    instruction->setFont(QFont(QStringLiteral("Arial"), 10));
    // Both lines are wider than the editor in a small window; they wrap instead of being cut.
    instruction->setWordWrap(true);
    layout->addWidget(instruction);
    auto* example =
        new QLabel(QStringLiteral("Example: The (*quick*) brown fox jumps over the (*lazy*) dog."));
    example->setFont(QFont(QStringLiteral("Arial"), 9));
    DarkThemeText::follow(example, QStringLiteral("font-style: italic; color: #666;"),
                          QStringLiteral("font-style: italic;"));
    example->setWordWrap(true);
    layout->addWidget(example);
    text_field = EditorForms::text_edit(
        QStringLiteral("The (*quick*) brown fox jumps over the (*lazy*) dog."), 120);
    // Connected after the first text is set, so setting it does not extract words before the words
    // area exists.
    connect(text_field, &QTextEdit::textChanged, this, &DragWordsWidget::extract_words_from_text);
    layout->addWidget(text_field);
    settings_layout->addWidget(text_group);
}

void DragWordsWidget::add_behavior_group() {
    behavior_group = EditorForms::check_boxes_group(
        QStringLiteral("Behavior"),
        {{{&enable_retry, "Enable Retry", true}, {&enable_solutions, "Enable Solutions", true}},
         {{&enable_check, "Enable Check", true}, {&instant_feedback, "Instant Feedback", false}}});
    settings_layout->addWidget(behavior_group);
}

void DragWordsWidget::add_row_areas() {
    words_label = add_heading(QStringLiteral("Correct Words (extracted from text)"));
    const RowsArea words = add_rows_area();
    words_scroll = words.scroll;
    words_layout = words.layout;
    distractors_label = add_heading(QStringLiteral("Distractor Words"));
    const RowsArea distractors = add_rows_area();
    distractors_scroll = distractors.scroll;
    distractors_layout = distractors.layout;
}

// Headings go to the content tab, each above the rows area added right after it.
QLabel* DragWordsWidget::add_heading(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    label->setWordWrap(true); // wider than a narrow editor
    content_layout->addWidget(label);
    return label;
}

QStringList DragWordsWidget::marked_words(const QString& text) {
    return WordMarks::words(text);
}

QString DragWordsWidget::player_text_field(const QString& text) {
    return WordMarks::as_player_marks(text);
}

// Example: red and big give "*red**big*"; an empty list gives an empty string.
std::string DragWordsWidget::distractors_value(const QStringList& distractors) {
    std::string value;
    for (const QString& distractor : distractors) {
        value += '*';
        value += RecordFields::escaped(distractor);
        value += '*';
    }
    return value;
}

void DragWordsWidget::extract_words_from_text() {
    const QStringList words = marked_words(text_field->toPlainText());
    // With the default text, its two marks move num_words from 3 to 2, which first rebuilds with
    // empty texts; the next line rebuilds with quick and lazy. With no marks the box clamps to 1
    // and one empty row shows; past 20 marks only the first 20 words get rows.
    num_words->setValue(int(words.size())); // clamped to the range; a change empties the rows
    update_words(words);
}

void DragWordsWidget::update_words(std::optional<QStringList> extracted_words) {
    const QStringList words =
        extracted_words ? *extracted_words : marked_words(text_field->toPlainText());
    // Rows past the end of words, as when the list is empty, get an empty text from value().
    auto make_row = [&words](int number) {
        return labelled_row<DragWordsWordRow>(QStringLiteral("Word %1:").arg(number), 80,
                                              words.value(number - 1));
    };
    // Emptied first, so every row is remade with the word now at its place; resizing alone would
    // keep the rows that stay with their old texts.
    ItemRows::resize(word_widgets, words_layout, 0, make_row);
    ItemRows::resize(word_widgets, words_layout, num_words->value(), make_row);
}

void DragWordsWidget::update_distractors() {
    ItemRows::resize(distractor_widgets, distractors_layout, num_distractors->value(),
                     [](int number) {
                         return labelled_row<DragWordsDistractorRow>(
                             QStringLiteral("Distractor %1:").arg(number), 100,
                             QStringLiteral("distractor%1").arg(number));
                     });
}

Json DragWordsWidget::get_activity_data() {
    QStringList distractors;
    for (const DragWordsDistractorRow& row : distractor_widgets) {
        const QString text = row.distractor_text->text().trimmed();
        // Blank or spaces-only rows are dropped, and kept ones lose their outer spaces.
        if (!text.isEmpty())
            distractors.append(text);
    }
    const Json& texts = player_texts(language_mapping);

    Json record = Json::object();
    record["media"] = Json{{"disableImageZooming", false}};
    // The description is escaped first, then wrapped in a bold paragraph.
    record["taskDescription"] =
        "<p><strong>" + RecordFields::escaped(task_description->toPlainText()) + "</strong></p>";
    // One feedback range over the whole score, with no text.
    record["overallFeedback"] = Json::array({Json{{"from", 0}, {"to", 100}}});
    for (const char* key : texts_before_behaviour)
        record[key] = texts.at(key);
    record["behaviour"] = RecordFields::ticked({{"enableRetry", enable_retry},
                                                {"enableSolutionsButton", enable_solutions},
                                                {"enableCheckButton", enable_check},
                                                {"instantFeedback", instant_feedback}});
    for (const char* key : texts_after_behaviour)
        record[key] = texts.at(key);
    // Escaping leaves the '*' marks alone, so the drop zones survive it.
    record["textField"] = RecordFields::escaped(player_text_field(text_field->toPlainText()));
    record["distractors"] = distractors_value(distractors);
    return record;
}
