#pragma once

#include "ActivityWidget.h"

class QCheckBox;
class QComboBox;
class QScrollArea;
class QSpinBox;

// Base of the editors whose content is a question set: the same quiz settings and behaviour
// boxes on the settings tab, a rows area for the questions on the content tab, and the same
// set-level record around the questions.
class QuestionSetWidget : public ActivityWidget {
    Q_OBJECT

public:
    // Brings the questions in step with num_questions, keeping the contents of those that stay.
    virtual void update_questions() = 0;

    QSpinBox* num_questions = nullptr;
    QSpinBox* pass_percentage = nullptr;
    QComboBox* progress_type = nullptr;
    QCheckBox* show_intro_page = nullptr;
    QCheckBox* random_questions = nullptr;
    QCheckBox* disable_backwards = nullptr;
    QCheckBox* enable_retry = nullptr;
    QScrollArea* questions_scroll = nullptr;
    QWidget* questions_widget = nullptr;
    QVBoxLayout* questions_layout = nullptr;

protected:
    using ActivityWidget::ActivityWidget;

    // The "Quiz Settings" and "Behavior" groups, then the questions' rows area.
    void add_set_settings();
    // set_texts and start_texts are the output language's entries of the question-set tables.
    Json set_record(Json questions, const Json& set_texts, const Json& start_texts) const;
};
