#pragma once

#include "ActivityWidget.h"
#include "CrosswordWordRow.h"
#include "PlayerTextTable.h"

#include <QList>

class QCheckBox;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QTextEdit;

// Editor of a crossword: the word count, task, solution word and behaviour on the settings tab,
// one row per word on the content tab.
class CrosswordWidget : public ActivityWidget {
    Q_OBJECT

public:
    explicit CrosswordWidget(QWidget* parent = nullptr);

    void setup_crossword_ui();
    // Brings the rows in step with num_words, keeping the contents of the rows that stay.
    void update_words();
    Json get_activity_data() override;

    QList<CrosswordWordRow> word_widgets;
    QSpinBox* num_words = nullptr;
    QTextEdit* task_description = nullptr;
    QLineEdit* overall_solution = nullptr;
    QCheckBox* instant_feedback = nullptr;
    QCheckBox* score_words = nullptr;
    QCheckBox* enable_retry = nullptr;
    QScrollArea* words_scroll = nullptr;
    QWidget* words_widget = nullptr;
    QVBoxLayout* words_layout = nullptr;
    PlayerTextTable language_mapping;
};
