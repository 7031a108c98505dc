#pragma once

#include "ActivityWidget.h"
#include "MultipleChoiceQuestionWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QList>
#include <QSpinBox>

// One question of the set: the panel is both the row's container and where its content lives.
struct MultipleChoiceQuestionRow {
    MultipleChoiceQuestionWidget* frame;
    MultipleChoiceQuestionWidget* widget;
};

// Editor of a multiple choice set: one question panel per question. The set-level player texts
// are the true/false quiz's, since both share the question set's shape.
class MultipleChoiceWidget : public ActivityWidget {
    Q_OBJECT

public:
    explicit MultipleChoiceWidget(QWidget* parent = nullptr);

    void setup_multiple_choice_ui();
    // Brings the panels to the count box's value; the panels that remain keep their contents.
    void update_questions();
    Json get_activity_data() override;

    QSpinBox* num_questions = nullptr;
    QSpinBox* pass_percentage = nullptr;
    QComboBox* progress_type = nullptr;
    QCheckBox* show_intro_page = nullptr;
    QCheckBox* random_questions = nullptr;
    QCheckBox* disable_backwards = nullptr;
    QCheckBox* enable_retry = nullptr; // shown only: each question fixes its own retry
    QScrollArea* questions_scroll = nullptr;
    QWidget* questions_widget = nullptr;
    QVBoxLayout* questions_layout = nullptr;
    QList<MultipleChoiceQuestionRow> question_widgets;

private:
    void add_quiz_settings();
    void add_behaviour_settings();
};
