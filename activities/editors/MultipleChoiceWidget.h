#pragma once

#include "MultipleChoiceQuestionWidget.h"
#include "QuestionSetWidget.h"

#include <QList>

// One question of the set: the panel is both the row's container and where its content lives.
struct MultipleChoiceQuestionRow {
    MultipleChoiceQuestionWidget* frame;
    MultipleChoiceQuestionWidget* widget;
};

// Editor of a multiple choice set: one question panel per question. The set-level player texts
// are the true/false quiz's, since both share the question set's shape. Its enable_retry box is
// shown only: each question fixes its own retry.
class MultipleChoiceWidget : public QuestionSetWidget {
    Q_OBJECT

public:
    explicit MultipleChoiceWidget(QWidget* parent = nullptr);

    void setup_multiple_choice_ui();
    // Brings the panels to the count box's value; the panels that remain keep their contents.
    void update_questions() override;
    Json get_activity_data() override;

    QList<MultipleChoiceQuestionRow> question_widgets;
};
