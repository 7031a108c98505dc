#pragma once

#include "ActivityWidget.h"
#include "PlayerTextTable.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QScrollArea>
#include <QSpinBox>
#include <QStringList>
#include <QTextEdit>

#include <optional>

// One row of the words marked in the text; shown only, nothing reads it back.
struct DragWordsWordRow {
    QFrame* frame;
    QLineEdit* word_text;
};

// One row of the extra wrong words offered beside the right ones.
struct DragWordsDistractorRow {
    QFrame* frame;
    QLineEdit* distractor_text;
};

// Editor of a drag-the-words exercise: a text whose words to drag are marked "(*word*)", a task
// description, distractors and the player's behaviour switches.
class DragWordsWidget : public ActivityWidget {
    Q_OBJECT

public:
    explicit DragWordsWidget(QWidget* parent = nullptr);

    void setup_drag_words_ui();
    // Counts the marked words of the text and shows them as the word rows.
    void extract_words_from_text();
    // Rebuilds the word rows: without a list from the marks of the text, else from the list.
    void update_words(std::optional<QStringList> extracted_words = std::nullopt);
    // Brings the distractor rows to the count; the rows that remain keep their texts.
    void update_distractors();
    Json get_activity_data() override;

    // The words marked "(*word*)" in text, in text order; a mark never spans a line break.
    static QStringList marked_words(const QString& text);
    // The player marks a drop zone as "*word*": the text with every "(*word*)" so written.
    static QString player_text_field(const QString& text);
    // Every retained distractor, escaped and enclosed in single asterisks, one after the other.
    static std::string distractors_value(const QStringList& distractors);

    QList<DragWordsWordRow> word_widgets;
    QList<DragWordsDistractorRow> distractor_widgets;

    QGroupBox* basic_group = nullptr;
    QTextEdit* task_description = nullptr;
    QHBoxLayout* counters_layout = nullptr;
    QSpinBox* num_words = nullptr;
    QSpinBox* num_distractors = nullptr;
    QGroupBox* text_group = nullptr;
    QTextEdit* text_field = nullptr;
    QGroupBox* behavior_group = nullptr;
    QCheckBox* enable_retry = nullptr;
    QCheckBox* enable_solutions = nullptr;
    QCheckBox* enable_check = nullptr;
    QCheckBox* instant_feedback = nullptr;

    QLabel* words_label = nullptr;
    QScrollArea* words_scroll = nullptr;
    QVBoxLayout* words_layout = nullptr;
    QLabel* distractors_label = nullptr;
    QScrollArea* distractors_scroll = nullptr;
    QVBoxLayout* distractors_layout = nullptr;

    PlayerTextTable language_mapping;

private:
    void add_basic_group();
    void add_text_group();
    void add_behavior_group();
    void add_row_areas();
    QLabel* add_heading(const QString& text);
};
