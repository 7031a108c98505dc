#pragma once

#include "ActivityWidget.h"
#include "PlayerTextTable.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

// Editor of a mark-the-words text: the words to find stand between asterisks in the text, which
// the player reads; the editor passes them through.
class MarkWordsWidget : public ActivityWidget {
    Q_OBJECT

public:
    explicit MarkWordsWidget(QWidget* parent = nullptr);

    void setup_mark_words_ui();
    Json get_activity_data() override;

    QTextEdit* task_description = nullptr;
    QTextEdit* text_field = nullptr;
    QSpinBox* num_words = nullptr; // how many words the AI is to mark
    // The feedback, button and overall feedback fields are shown only: the player's texts come
    // from the output language's table.
    QLineEdit* correct_answer = nullptr;
    QLineEdit* incorrect_answer = nullptr;
    QLineEdit* missed_answer = nullptr;
    QLineEdit* display_solution_description = nullptr;
    QLineEdit* score_bar_label = nullptr;
    QLineEdit* check_answer_button = nullptr;
    QLineEdit* try_again_button = nullptr;
    QLineEdit* show_solution_button = nullptr;
    QLineEdit* submit_answer_button = nullptr;
    QCheckBox* enable_retry = nullptr;
    QCheckBox* enable_solutions = nullptr;
    QCheckBox* enable_check_button = nullptr;
    QCheckBox* show_score_points = nullptr;
    QCheckBox* disable_image_zooming = nullptr;
    QTextEdit* overall_feedback = nullptr;
    PlayerTextTable language_mapping;

private:
    void add_activity_settings();
    void add_feedback_messages();
    void add_button_labels();
    void add_behaviour_settings();
    void add_overall_feedback();
    Json behaviour() const;
};
