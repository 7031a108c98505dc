#pragma once

#include "PlayerTextTable.h"
#include "QuestionSetWidget.h"
#include "TrueFalseQuestionRow.h"

#include <QList>

// Editor of a true/false quiz: quiz settings and behaviour on the settings tab, one row per
// statement on the content tab. Its question-set tables (language_mapping_G and
// language_mapping_SB) also serve the multiple choice set.
class TrueFalseWidget : public QuestionSetWidget {
    Q_OBJECT

public:
    explicit TrueFalseWidget(QWidget* parent = nullptr);

    void setup_true_false_ui();
    void update_questions() override;
    Json get_activity_data() override;

    QList<TrueFalseQuestionRow> question_widgets;
    PlayerTextTable language_mapping;
    PlayerTextTable language_mapping_G;
    PlayerTextTable language_mapping_SB;

private:
    Json question_record(const TrueFalseQuestionRow& row, const Json& texts) const;
};
