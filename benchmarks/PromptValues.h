#pragma once

#include <QString>

#include <map>

// The values a generation puts into the program's prompt templates, around lesson: ten items of
// each activity, in French, with a short instruction.
inline std::map<QString, QString> benchmark_prompt_values(const QString& lesson) {
    return {{"lesson_text", lesson},
            {"instructions", "Keep it short."},
            {"language", "French"},
            {"num_words", "10"},
            {"num_cards", "10"},
            {"num_questions", "10"},
            {"num_blanks", "10"},
            {"num_distractors", "3"},
            {"question_count", "2"},
            {"requirements", "Question 1: exactly 4 choices\nQuestion 2: exactly 3 choices"}};
}
