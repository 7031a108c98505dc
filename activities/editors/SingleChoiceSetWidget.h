#pragma once

#include "ActivityWidget.h"
#include "PlayerTextTable.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QList>
#include <QSpinBox>

// One question row: the question and its three answers, the first being the correct one.
struct SingleChoiceQuestionRow {
    QFrame* frame;
    QLineEdit* question_text;
    QList<QLineEdit*> answer_inputs;
};

// Editor of a single choice set: questions each answered by picking one of its answers.
class SingleChoiceSetWidget : public ActivityWidget {
    Q_OBJECT

public:
    explicit SingleChoiceSetWidget(QWidget* parent = nullptr);

    void setup_single_choice_ui();
    // Brings the rows to the count box's value; the rows that remain keep their texts.
    void update_questions();
    // Rows without a question or without a first answer, or with fewer than two answers, are
    // left out.
    Json get_activity_data() override;

    QSpinBox* num_questions = nullptr;
    QSpinBox* pass_percentage = nullptr;
    QCheckBox* sound_effects = nullptr;
    QCheckBox* enable_retry = nullptr;
    QCheckBox* enable_solutions = nullptr;
    QCheckBox* auto_continue = nullptr;
    QSpinBox* timeout_correct = nullptr;
    QSpinBox* timeout_wrong = nullptr;
    QScrollArea* questions_scroll = nullptr;
    QWidget* questions_widget = nullptr;
    QVBoxLayout* questions_layout = nullptr;
    QList<SingleChoiceQuestionRow> question_widgets;
    PlayerTextTable language_mapping;

private:
    void add_quiz_settings();
    void add_behaviour_settings();
    static SingleChoiceQuestionRow new_row(int number);
    Json choices() const;
    Json behaviour() const;
};
