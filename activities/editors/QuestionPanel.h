#pragma once

#include "ItemRows.h"
#include "JsonValue.h"
#include "Morvish.h"
#include "PlayerTextTable.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QList>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>
#include <string>

// One question of a multiple choice set: the question text, the scoring flags, the choice rows
// and the player texts, turned into an "H5P.MultiChoice 1.16" sub-content. The two question
// panels differ only in layout, sample texts and the behaviour type they write.
class QuestionPanel : public QFrame {
    Q_OBJECT

public:
    // Reads the output language from a fresh settings store; the record's "subContentId" is new
    // at every call.
    Json get_question_data();

    int question_number;
    QTextEdit* question_text;
    QCheckBox* single_point;
    QCheckBox* random_answers;
    QVBoxLayout* choices_layout = nullptr;
    PlayerTextTable language_mapping;
    std::shared_ptr<Morvish> morvish;

protected:
    QuestionPanel(int question_number, std::string behaviour_type, QWidget* parent);

    // The panel's answer records in row order.
    virtual Json answers() const = 0;

    // "Question <n>", "Choices:", the count box, then a stretch.
    QHBoxLayout* heading_row(QSpinBox* choice_count);
    static QSpinBox* new_choice_count();

    // Brings the rows to count: rows added at the end are fresh, the first row of a panel is
    // marked correct, and the rows that remain keep their texts.
    template <class Choice> void resize_choices(QList<Choice*>& choices, int count) {
        ItemRows::resize(choices, choices_layout, count, [](int number) {
            auto* choice = new Choice(number);
            choice->is_correct->setChecked(number == 1);
            return choice;
        });
    }

    template <class Choice> static Json answers_of(const QList<Choice*>& choices) {
        Json records = Json::array();
        for (const Choice* choice : choices)
            records.push_back(choice->get_choice_data());
        return records;
    }

private:
    Json metadata() const;

    std::string behaviour_type_;
};
