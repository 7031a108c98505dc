#pragma once

#include "JsonValue.h"

#include <QString>

#include <map>

// Turns a lesson text into one activity's content with the AI proxy: builds the activity's
// prompt, sends it through talvern and parses the answer. Every operation blocks for the whole
// exchange and returns the parsed JSON object; null when the answer is the JSON literal null;
// the activity's empty form when the answer holds no JSON object; or the error marker
// {"task_description": "error", "words": []} when the proxy gave no text. api_key is not read.
// Failures to reach talvern or to make the request are thrown.
class QuestionGenerator {
public:
    static Json generate_crossword_questions(const QString& lesson_text,
                                             const QString& instructions, int num_words,
                                             const QString& language, const QString& api_key);
    static Json generate_dialog_card_questions(const QString& lesson_text,
                                               const QString& instructions, int num_cards,
                                               const QString& language, const QString& api_key);
    static Json generate_true_false_questions(const QString& lesson_text,
                                              const QString& instructions, int num_questions,
                                              const QString& language, const QString& api_key);
    static Json generate_drag_words_questions(const QString& lesson_text,
                                              const QString& instructions, int num_words,
                                              int num_distractors, const QString& language,
                                              const QString& api_key);
    static Json generate_fill_blanks_questions(const QString& lesson_text,
                                               const QString& instructions, int num_blanks,
                                               const QString& language, const QString& api_key);
    static Json generate_find_words_questions(const QString& lesson_text,
                                              const QString& instructions, int num_words,
                                              const QString& language, const QString& api_key);
    static Json generate_single_choice_questions(const QString& lesson_text,
                                                 const QString& instructions, int num_questions,
                                                 const QString& language, const QString& api_key);
    // questions_config: a list of records with question_number and num_choices, one per
    // question; throws std::invalid_argument for anything else, before any request.
    static Json generate_multiple_choice_questions_with_config(const QString& lesson_text,
                                                               const QString& instructions,
                                                               const Json& questions_config,
                                                               const QString& language,
                                                               const QString& api_key);
    static Json generate_mark_words_content(const QString& lesson_text, const QString& instructions,
                                            int num_words, const QString& language,
                                            const QString& api_key);

    // The prompt of the template named name (a data file's stem) with the values in its places.
    static QString build_prompt(const QString& name, const std::map<QString, QString>& values);

    // "Question <n>: exactly <m> choices" per entry, one line feed between them.
    static QString requirement_lines(const Json& questions_config);

    // What an operation returns for talvern's reply (the generated text as a JSON string, or a
    // failure record), given the activity's empty form. An answer nested deeper than
    // JsonDepth::largest is a decode failure.
    static Json result_of_reply(const Json& reply, const Json& empty_form);

private:
    static Json result_for_prompt(const QString& prompt, const Json& empty_form);
};
