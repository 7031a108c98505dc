#pragma once

#include "ActivityWidget.h"
#include "PlayerTextTable.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringList>
#include <QTextEdit>

#include <utility>

// Editor of a fill-in-the-blanks exercise: a text in which the answer of every blank stands
// between two asterisks.
class FillBlanksWidget : public ActivityWidget {
    Q_OBJECT

public:
    explicit FillBlanksWidget(QWidget* parent = nullptr);

    void setup_fill_blanks_ui();
    Json get_activity_data() override;

    // The text with every "*answer*" made a line of underscores, and the answers in text order.
    static std::pair<QString, QStringList> parse_text_with_blanks(const QString& text);

    QTextEdit* task_description = nullptr;
    QTextEdit* text_content = nullptr;
    QSpinBox* num_blanks = nullptr;
    // Shown and editable; the record takes these texts from the tables instead.
    QLineEdit* check_button = nullptr;
    QLineEdit* try_again_button = nullptr;
    QLineEdit* show_solution_button = nullptr;
    QCheckBox* enable_retry = nullptr;
    QCheckBox* enable_solutions_button = nullptr;
    QCheckBox* auto_check = nullptr;
    QCheckBox* case_sensitive = nullptr;
    QLineEdit* not_filled_message = nullptr;
    QLineEdit* correct_answer_message = nullptr;
    QLineEdit* wrong_answer_message = nullptr;
    QLineEdit* score_message = nullptr;

    PlayerTextTable language_mapping;
    PlayerTextTable language_mapping_G;
};
