/*
 * Fills the multiple choice editor from the AI's answer, asking for each panel's own number of
 * choices. bind_counts records each panel's choice count.
 * _generate_multiple_choice_questions_with_config builds the prompt from those records, sends it,
 * and returns the reply text unparsed. plan_answer queues, for each panel, a write of its question
 * settings followed by one write per choice. Each panel's choices are first padded with default
 * records or cut to the panel's count.
 */
#include "EnhancedMultipleChoiceWidget.h"

#include "AnswerValues.h"
#include "ApiResponse.h"
#include "BoxText.h"
#include "QuestionGenerator.h"
#include "ShownText.h"
#include "TalvernLibrary.h"

#include <stdexcept>

namespace {

// What a padded choice holds; number is its place from 1.
Json default_choice_record(std::size_t number) {
    // For number 3 this gives a choice with text "Choice 3" that is not marked correct, with
    // placeholder tip and feedback texts.
    return Json{{"text", "Choice " + std::to_string(number)},
                {"correct", false},
                {"tip", "Hint"},
                {"chosen_feedback", "Message if selected"},
                {"not_chosen_feedback", "Message if not selected"}};
}

// Holds one choice's values, read while planning, so the queued write only copies them into the
// row.
struct ChoiceTexts {
    QString text;
    bool correct;
    QString tip;
    QString chosen_feedback;
    QString not_chosen_feedback;
};

// A missing text field reads as empty, and a missing "correct" reads as false.
ChoiceTexts read_choice_texts(const Json& choice) {
    return {
        AnswerValues::text(choice, "text", QString(), AnswerValues::longest_line),
        AnswerValues::flag(choice, "correct", false),
        AnswerValues::text(choice, "tip", QString(), AnswerValues::longest_line),
        AnswerValues::text(choice, "chosen_feedback", QString(), AnswerValues::longest_line),
        AnswerValues::text(choice, "not_chosen_feedback", QString(), AnswerValues::longest_line)};
}

void write_choice_texts(ChoiceWidget* row, const ChoiceTexts& texts) {
    row->choice_text->setText(texts.text);
    row->is_correct->setChecked(texts.correct);
    row->tip->setText(texts.tip);
    row->chosen_feedback->setText(texts.chosen_feedback);
    row->not_chosen_feedback->setText(texts.not_chosen_feedback);
}

// Why the proxy client gave no text: the "error" of its failure record (no connection, a
// time-out, an HTTP status, the proxy's own refusal), as much as a box shows, else the kind of
// value that came instead.
std::string no_text_reason(const Json& reply) {
    // The reason is taken from "error" only when the reply is an object holding a non-empty string
    // there. Otherwise the message names the reply's JSON type, such as "array" or "null".
    if (reply.is_object())
        if (const auto error = reply.find("error");
            error != reply.end() && error->is_string() && !error->empty())
            return ShownText::cut(error->get_ref<const std::string&>(), ShownText::box)
                .toStdString();
    return std::string("Expected the AI's reply as text, got ") + reply.type_name();
}

} // namespace

EnhancedMultipleChoiceWidget::EnhancedMultipleChoiceWidget(std::shared_ptr<Morvish> morvish,
                                                           QWidget* parent)
    : AssistedEditor(ActivityTypes::Kind::multiple_choice, std::move(morvish), parent) {}

AssistedFrame::PromptBuilder EnhancedMultipleChoiceWidget::bind_counts() {
    // Two panels set to 3 and 4 choices give [{question_number 1, num_choices 3}, {question_number
    // 2, num_choices 4}].
    Json questions_config = Json::array();
    for (int i = 0; i < question_widgets.size(); ++i)
        questions_config.push_back(
            {{"question_number", i + 1},
             {"num_choices", question_widgets[i].widget->num_choices_spinbox->value()}});
    // The records are copied into the builder, so the panels' counts at bind time are what gets
    // asked for.
    return [questions_config](const GenerationInputs& in) {
        return _generate_multiple_choice_questions_with_config(
            in.lesson_text, in.instructions, questions_config, in.language, in.proxy_address);
    };
}

Json EnhancedMultipleChoiceWidget::_generate_multiple_choice_questions_with_config(
    const QString& lesson_text, const QString& instructions, const Json& questions_config,
    const QString& language, const QString&) {
    const QString requirements = QuestionGenerator::requirement_lines(questions_config);
    // question_count is the number of records, one per panel.
    const QString prompt = QuestionGenerator::build_prompt(
        QStringLiteral("multiple_choice_panels"),
        {{QStringLiteral("question_count"), QString::number(questions_config.size())},
         {QStringLiteral("language"), language},
         {QStringLiteral("requirements"), requirements},
         {QStringLiteral("lesson_text"), lesson_text},
         {QStringLiteral("instructions"), instructions}});
    const Json reply = TalvernLibrary::quick_gemini_request(prompt);
    // The reply is reduced to either text or a JSON value.
    const ApiResponse answer = get_api_response(reply);
    if (const QString* text = std::get_if<QString>(&answer))
        return Json(text->toStdString());
    // A null result is passed on as null rather than treated as a failure.
    if (std::get<Json>(answer).is_null())
        return nullptr;
    // Any other value becomes an error carrying the reason taken from the raw reply.
    throw std::runtime_error(no_text_reason(reply));
}

AnswerPlan EnhancedMultipleChoiceWidget::plan_answer(const Json& answer) {
    AnswerPlan plan;
    const Json& questions = AnswerValues::list(AnswerValues::object(answer), "questions");
    for (int i = 0; i < AnswerValues::used(questions, question_widgets.size()); ++i) {
        const Json& question = AnswerValues::item(questions, i, "questions");
        MultipleChoiceQuestionWidget* panel = question_widgets[i].widget;
        const QString text =
            AnswerValues::text(question, "question", QString(), AnswerValues::longest_box_text);
        // When absent, single_point defaults to off and random_answers to on.
        const bool single_point = AnswerValues::flag(question, "single_point", false);
        const bool random_answers = AnswerValues::flag(question, "random_answers", true);
        // The panel's current spin box value decides how many choices are planned, whatever the
        // answer holds.
        const Json choices = fitted_choices(question, panel->num_choices_spinbox->value());
        plan.add([panel, text, single_point, random_answers] {
            BoxText::replace(*panel->question_text, text);
            panel->single_point->setChecked(single_point);
            panel->random_answers->setChecked(random_answers);
            // update_choices is queued with the panel's own settings, ahead of that panel's choice
            // writes.
            panel->update_choices();
        });
        // A choice a write: a question's choices hold seven times its text.
        for (qsizetype j = 0; j < qsizetype(choices.size()); ++j)
            plan.add([panel, j, texts = read_choice_texts(choices[std::size_t(j)])] {
                // A choice whose row is absent when the write runs is skipped.
                if (j < panel->choice_widgets.size())
                    write_choice_texts(panel->choice_widgets[j], texts);
            });
    }
    return plan;
}

// With count 4, two given choices are padded with "Choice 3" and "Choice 4", and six given choices
// are cut to the first four.
Json EnhancedMultipleChoiceWidget::fitted_choices(const Json& question, int count) {
    Json choices = AnswerValues::list(question, "choices");
    while (choices.size() < std::size_t(count))
        choices.push_back(default_choice_record(choices.size() + 1));
    // After the padding, the list holds at least count items, so begin() + count stays within the
    // list.
    choices.erase(choices.begin() + count, choices.end());
    // AnswerValues::item is called only for its check of each kept choice, padded ones included,
    // and its result is discarded.
    for (std::size_t j = 0; j < choices.size(); ++j)
        AnswerValues::item(choices, j, "choices");
    return choices;
}
