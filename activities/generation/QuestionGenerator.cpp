/*
 * Builds each activity's prompt from a named template, sends it in one blocking request and
 * reduces the reply to a JSON result. Every generate operation goes through build_prompt, then
 * result_for_prompt, then result_of_reply. That last step parses a text answer, or falls back to
 * the activity's empty form or to an error marker. The empty forms list the keys each activity's
 * result is expected to hold, with list fields as empty arrays.
 */
#include "QuestionGenerator.h"

#include "AnswerCleaner.h"
#include "ApiResponse.h"
#include "PromptTemplate.h"
#include "TalvernLibrary.h"

#include <QObject>
#include <QStringList>

#include <exception>
#include <iostream>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Its task_description "error" sets it apart from an empty form, whose task_description is an
// empty text.
Json generation_error_marker() {
    return Json{{"task_description", "error"}, {"words", Json::array()}};
}

// An empty form: every key with an empty text, except those listed as arrays.
Json empty_form(std::initializer_list<const char*> keys,
                std::initializer_list<const char*> array_keys = {}) {
    // For keys {"title","task_description"} and arrays {"cards"} the form is
    // {"title":"","task_description":"","cards":[]}. A key given in both lists ends up an array,
    // because the array loop runs last.
    Json form = Json::object();
    for (const char* key : keys)
        form[key] = "";
    for (const char* key : array_keys)
        form[key] = Json::array();
    return form;
}

void print_decode_failure(const std::string& description) {
    std::cout << "JSON decode failed: " << description << std::endl;
}

// Objects and null pass through. Any other parsed value, such as the array from an answer "[1,2]",
// and any exception from parsing is printed to standard output and becomes the empty form, so a
// malformed answer never reaches the caller as an error.
Json parsed_object(const QString& answer, const Json& empty_form) {
    try {
        Json value = AnswerCleaner::parse(answer);
        if (value.is_object() || value.is_null())
            return value;
        print_decode_failure(std::string("expected a JSON object, got ") + value.type_name());
    } catch (const std::exception& failure) {
        print_decode_failure(failure.what());
    }
    return empty_form;
}

// A string member gives its text and any other value gives its JSON text, so 4 and "4" both give
// 4. An entry that is not an object, or lacks the member, throws.
QString member_text(const Json& entry, const char* name) {
    if (!entry.is_object() || !entry.contains(name))
        throw std::invalid_argument(std::string("questions_config entry without ") + name);
    const Json& value = entry.at(name);
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

// Decimal text of a count, since template places take text.
QString count(int value) {
    return QString::number(value);
}

} // namespace

// The template file is read anew on each call. A missing template throws std::runtime_error, and a
// template place absent from values throws std::invalid_argument; values that no place names are
// ignored.
QString QuestionGenerator::build_prompt(const QString& name,
                                        const std::map<QString, QString>& values) {
    return PromptTemplate(name).fill(values);
}

// For [{"question_number":1,"num_choices":4},{"question_number":2,"num_choices":3}] this gives the
// two lines Question 1: exactly 4 choices and Question 2: exactly 3 choices. An empty list gives
// an empty text.
QString QuestionGenerator::requirement_lines(const Json& questions_config) {
    if (!questions_config.is_array())
        throw std::invalid_argument("questions_config must be a list");
    QStringList lines;
    for (const Json& entry : questions_config)
        lines << QStringLiteral("Question %1: exactly %2 choices")
                     .arg(member_text(entry, "question_number"), member_text(entry, "num_choices"));
    return lines.join(u'\n');
}

// The request happens here, and anything it throws passes to the caller unchanged.
Json QuestionGenerator::result_for_prompt(const QString& prompt, const Json& empty_form) {
    return result_of_reply(TalvernLibrary::quick_gemini_request(prompt), empty_form);
}

Json QuestionGenerator::result_of_reply(const Json& reply, const Json& empty_form) {
    const ApiResponse answer = get_api_response(reply);
    // A text answer is the generated content; failures to parse it are caught inside parsed_object
    // and never leave this point.
    if (const QString* text = std::get_if<QString>(&answer))
        return parsed_object(*text, empty_form);
    // A failure value that is an object yields the error marker; a failure value that is not an
    // object yields the empty form.
    if (std::get<Json>(answer).is_object())
        return generation_error_marker();
    return empty_form;
}

// The unnamed last parameter is api_key and is not read. The map keys must match the places of the
// crossword template, and count turns num_words into decimal text.
Json QuestionGenerator::generate_crossword_questions(const QString& lesson_text,
                                                     const QString& instructions, int num_words,
                                                     const QString& language, const QString&) {
    return result_for_prompt(build_prompt(u"crossword"_s, {{u"lesson_text"_s, lesson_text},
                                                           {u"instructions"_s, instructions},
                                                           {u"num_words"_s, count(num_words)},
                                                           {u"language"_s, language}}),
                             empty_form({"task_description"}, {"words"}));
}

Json QuestionGenerator::generate_dialog_card_questions(const QString& lesson_text,
                                                       const QString& instructions, int num_cards,
                                                       const QString& language, const QString&) {
    return result_for_prompt(build_prompt(u"dialog_cards"_s, {{u"lesson_text"_s, lesson_text},
                                                              {u"instructions"_s, instructions},
                                                              {u"num_cards"_s, count(num_cards)},
                                                              {u"language"_s, language}}),
                             empty_form({"title", "task_description"}, {"cards"}));
}

Json QuestionGenerator::generate_true_false_questions(const QString& lesson_text,
                                                      const QString& instructions,
                                                      int num_questions, const QString& language,
                                                      const QString&) {
    return result_for_prompt(
        build_prompt(u"true_false"_s, {{u"lesson_text"_s, lesson_text},
                                       {u"instructions"_s, instructions},
                                       {u"num_questions"_s, count(num_questions)},
                                       {u"language"_s, language}}),
        empty_form({"task_description"}, {"questions"}));
}

// The two counts fill separate places, num_words and num_distractors, and the empty form holds
// both as arrays beside the text_field text.
Json QuestionGenerator::generate_drag_words_questions(const QString& lesson_text,
                                                      const QString& instructions, int num_words,
                                                      int num_distractors, const QString& language,
                                                      const QString&) {
    return result_for_prompt(
        build_prompt(u"drag_words"_s, {{u"lesson_text"_s, lesson_text},
                                       {u"instructions"_s, instructions},
                                       {u"num_words"_s, count(num_words)},
                                       {u"num_distractors"_s, count(num_distractors)},
                                       {u"language"_s, language}}),
        empty_form({"task_description", "text_field"}, {"words", "distractors"}));
}

// Its empty form has no array key, so a failed answer gives only two empty texts.
Json QuestionGenerator::generate_fill_blanks_questions(const QString& lesson_text,
                                                       const QString& instructions, int num_blanks,
                                                       const QString& language, const QString&) {
    return result_for_prompt(build_prompt(u"fill_blanks"_s, {{u"lesson_text"_s, lesson_text},
                                                             {u"instructions"_s, instructions},
                                                             {u"num_blanks"_s, count(num_blanks)},
                                                             {u"language"_s, language}}),
                             empty_form({"task_description", "text_with_blanks"}));
}

// Its empty form holds four text keys, word_list among them, and no array.
Json QuestionGenerator::generate_find_words_questions(const QString& lesson_text,
                                                      const QString& instructions, int num_words,
                                                      const QString& language, const QString&) {
    return result_for_prompt(
        build_prompt(u"find_words"_s, {{u"lesson_text"_s, lesson_text},
                                       {u"instructions"_s, instructions},
                                       {u"num_words"_s, count(num_words)},
                                       {u"language"_s, language}}),
        empty_form({"task_description", "word_list", "word_list_header", "fill_pool"}));
}

Json QuestionGenerator::generate_single_choice_questions(const QString& lesson_text,
                                                         const QString& instructions,
                                                         int num_questions, const QString& language,
                                                         const QString&) {
    return result_for_prompt(
        build_prompt(u"single_choice_set"_s, {{u"lesson_text"_s, lesson_text},
                                              {u"instructions"_s, instructions},
                                              {u"num_questions"_s, count(num_questions)},
                                              {u"language"_s, language}}),
        empty_form({"task_description"}, {"questions"}));
}

Json QuestionGenerator::generate_multiple_choice_questions_with_config(const QString& lesson_text,
                                                                       const QString& instructions,
                                                                       const Json& questions_config,
                                                                       const QString& language,
                                                                       const QString&) {
    // Checked first, so a malformed configuration throws before the template is read or any
    // request is sent.
    const QString requirements = requirement_lines(questions_config);
    // question_count is the number of configuration entries, which equals the number of lines in
    // requirements.
    return result_for_prompt(
        build_prompt(u"multiple_choice"_s,
                     {{u"lesson_text"_s, lesson_text},
                      {u"instructions"_s, instructions},
                      {u"question_count"_s, QString::number(questions_config.size())},
                      {u"requirements"_s, requirements},
                      {u"language"_s, language}}),
        empty_form({"task_description"}, {"questions"}));
}

// As with fill blanks, the empty form has two text keys and no array.
Json QuestionGenerator::generate_mark_words_content(const QString& lesson_text,
                                                    const QString& instructions, int num_words,
                                                    const QString& language, const QString&) {
    return result_for_prompt(build_prompt(u"mark_words"_s, {{u"lesson_text"_s, lesson_text},
                                                            {u"instructions"_s, instructions},
                                                            {u"num_words"_s, count(num_words)},
                                                            {u"language"_s, language}}),
                             empty_form({"task_description", "text_field"}));
}
