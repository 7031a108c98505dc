#pragma once

#include "ActivityWidget.h"
#include "PlayerTextTable.h"
#include "TrueFalseQuestionRow.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QScrollArea;
class QSpinBox;

// Editor of a true/false quiz: quiz settings and behaviour on the settings tab, one row per
// statement on the content tab. Its question-set tables (language_mapping_G and
// language_mapping_SB) also serve the multiple choice set.
class TrueFalseWidget : public ActivityWidget {
    Q_OBJECT

public:
    explicit TrueFalseWidget(QWidget* parent = nullptr);

    void setup_true_false_ui();
    // Brings the rows in step with num_questions, keeping the contents of the rows that stay.
    void update_questions();
    Json get_activity_data() override;

    QList<TrueFalseQuestionRow> question_widgets;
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
    PlayerTextTable language_mapping;
    PlayerTextTable language_mapping_G;
    PlayerTextTable language_mapping_SB;

private:
    Json question_record(const TrueFalseQuestionRow& row, const Json& texts) const;
};
