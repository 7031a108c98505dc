#pragma once

class QComboBox;
class QFrame;
class QLineEdit;
class QTextEdit;

// One statement of the true/false quiz editor with its answer and its two feedback texts.
struct TrueFalseQuestionRow {
    QFrame* frame = nullptr;
    QTextEdit* question_text = nullptr;
    QComboBox* correct_answer = nullptr;
    QLineEdit* correct_feedback = nullptr;
    QLineEdit* wrong_feedback = nullptr;

    // The row numbered from 1, with its default contents.
    static TrueFalseQuestionRow create(int number);
};
