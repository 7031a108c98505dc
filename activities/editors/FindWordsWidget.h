#pragma once

#include "ActivityWidget.h"
#include "PlayerTextTable.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

// Editor of a word-search puzzle: the player builds the grid from the word list, the letters of
// the fill pool and the directions allowed.
class FindWordsWidget : public ActivityWidget {
    Q_OBJECT

public:
    explicit FindWordsWidget(QWidget* parent = nullptr);

    void setup_find_words_ui();
    Json get_activity_data() override;

    // The words separated by commas or line breaks, without blanks, markup characters
    // (< > & ") and empty items, joined by ",": written unescaped, since the player reads it as
    // letters for its grid, not as text for a page.
    static QString player_word_list(const QString& typed);

    QLineEdit* task_description = nullptr;
    QTextEdit* word_list = nullptr;
    QSpinBox* num_words = nullptr;
    QLineEdit* fill_pool = nullptr;
    QLineEdit* word_list_header = nullptr;
    QCheckBox* horizontal = nullptr;
    QCheckBox* horizontal_back = nullptr;
    QCheckBox* vertical = nullptr;
    QCheckBox* vertical_up = nullptr;
    QCheckBox* diagonal = nullptr;
    QCheckBox* diagonal_back = nullptr;
    QCheckBox* diagonal_up = nullptr;
    QCheckBox* diagonal_up_back = nullptr;
    QCheckBox* prefer_overlap = nullptr;
    QCheckBox* show_vocabulary = nullptr;
    QCheckBox* enable_show_solution = nullptr;
    QCheckBox* enable_retry = nullptr;
    // Shown and editable; the record takes these texts from the table instead.
    QLineEdit* check_button = nullptr;
    QLineEdit* try_again_button = nullptr;
    QLineEdit* show_solution_button = nullptr;
    QLineEdit* found_message = nullptr;
    QLineEdit* time_spent_label = nullptr;
    QLineEdit* score_message = nullptr;

    PlayerTextTable language_mapping;

private:
    void add_basic_group();
    void add_orientations_group();
    void add_behaviour_group();
    void add_labels_and_messages();
    Json orientations() const;
};
