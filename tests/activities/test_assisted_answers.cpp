#include "ActivityTypes.h"
#include "AnswerValues.h"
#include "AssistedWidgets.h"
#include "BoxChecks.h"
#include "EnhancedMultipleChoiceWidget.h"
#include "LargestAnswers.h"
#include "ShownText.h"
#include "StubProxyEntry.h"
#include "ThreadTime.h"
#include "UnicodeEmoji.h"
#include "UserDialogs.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFloat16> // for QCOMPARE of Json values under g++
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace assisted_widgets;
using namespace largest_answers;

namespace {

// The processor time this thread has spent: what other processes and threads take is not counted.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

const QString success_title = QStringLiteral("Success");
const QString no_content = QStringLiteral("The AI returned no usable content. Please try again.");
const QString oops = QStringLiteral(
    "Oops! Something went wrong with the AI response. Please refresh and try again.");
const QString refused = QStringLiteral("Error parsing AI response: ");

// stem followed by the number. Appended rather than put before a temporary: there GCC 12's
// optimiser warns wrongly that the copies may overlap (-Wrestrict).
std::string numbered(const char* stem, int number) {
    std::string name = stem;
    name += std::to_string(number);
    return name;
}

// The JSON library's own words for a text it cannot parse, which the program passes on: each
// version of the library words them its own way.
QString library_parse_failure(const char* text) {
    try {
        return "parsed: " + QString::fromStdString(Json::parse(text).dump());
    } catch (const Json::parse_error& failure) {
        return QString::fromUtf8(failure.what());
    }
}

// One answer case: the result as the model's text (or, with as_object, as the builder's parsed
// object), the box expected (its whole text), and what changes, as JSON pointers into the
// editor's snapshot; no changes means the editor stays as it was.
void answer_row(const char* kind, const char* name, const char* result, const QString& title,
                const QString& text, const char* changes = "{}", bool as_object = false) {
    QTest::addRow("%s: %s", kind, name)
        << QString(kind) << QByteArray(result) << as_object << title << text << QByteArray(changes);
}

void crossword_rows() {
    const char* k = "crossword";
    answer_row(k, "fenced, eight words for five rows",
               "```json\n{\"task_description\": \"Solve it\", \"words\": ["
               "{\"answer\": \"a1\", \"clue\": \"c1\", \"orientation\": \"down\"},"
               "{\"answer\": \"a2\", \"clue\": \"c2\"}, {\"answer\": \"a3\", \"clue\": \"c3\"},"
               "{\"answer\": \"a4\", \"clue\": \"c4\"}, {\"answer\": \"a5\", \"clue\": \"c5\"},"
               "{\"answer\": \"a6\"}, {\"answer\": \"a7\"}, {\"answer\": \"a8\"}]}\n```",
               success_title, "Crossword questions generated successfully!",
               R"({"/task_description": "Solve it", "/rows/0/answer": "a1", "/rows/0/clue": "c1",
                   "/rows/0/orientation": "down", "/rows/1/answer": "a2", "/rows/1/clue": "c2",
                   "/rows/2/answer": "a3", "/rows/2/clue": "c3", "/rows/3/answer": "a4",
                   "/rows/3/clue": "c4", "/rows/4/answer": "a5", "/rows/4/clue": "c5"})");
    answer_row(k, "missing clue, odd orientation, no task description",
               R"({"words": [{"answer": "sun", "orientation": "Down"}, {"clue": "json file"}]})",
               QString(), QString(),
               R"({"/rows/0/answer": "sun", "/rows/0/clue": "", "/rows/1/answer": "",
                   "/rows/1/clue": "json file"})");
    answer_row(k, "error marker", R"({"task_description": "error", "words": []})", "Error", oops);
    answer_row(k, "error marker with words",
               R"({"task_description": "error", "words": [{"answer": "x"}]})", "Error", oops);
    answer_row(k, "empty form", R"({"task_description": "", "words": []})", "Warning", no_content);
    answer_row(k, "null", "null", "Warning", no_content);
    answer_row(k, "a list", R"([{"answer": "x"}])", "Warning", no_content);
    answer_row(k, "no words", R"({"task_description": "Solve"})", "Warning",
               "AI returned an unexpected response format.");
    answer_row(k, "a word that is text, after a good one",
               R"({"task_description": "T", "words": [{"answer": "ok"}, "bad"]})", "Error",
               "Error handling AI response:\nItem 2 of \"words\" must be an object, not string");
    answer_row(k, "a clue that is a number", R"({"words": [{"answer": "a", "clue": 3}]})", "Error",
               "Error handling AI response:\n\"clue\" must be text, not number");
    answer_row(k, "not JSON", "  not json at all", "Error",
               "Failed to parse AI response:\n[json.exception.parse_error.101] parse error at line "
               "1, column 2: syntax error while parsing value - invalid literal; last read: "
               "'no'\nRaw result:\n  not json at all");
    answer_row(k, "parsed object", R"({"task_description": "T", "words": [{"answer": "p"}]})",
               success_title, "Crossword questions generated successfully!",
               R"({"/task_description": "T", "/rows/0/answer": "p", "/rows/0/clue": ""})", true);
}

void dialog_cards_rows() {
    const char* k = "dialog_cards";
    answer_row(k, "seven cards for five rows, title and description",
               R"({"title": "Deck", "task_description": "Learn", "cards": [
                   {"question": "q1", "answer": "a1"}, {"question": "q2", "answer": "a2"},
                   {"question": "q3", "answer": "a3"}, {"question": "q4", "answer": "a4"},
                   {"question": "q5", "answer": "a5"}, {"question": "q6"}, {"answer": "a7"}]})",
               success_title, "Dialog cards generated successfully!",
               R"({"/title": "Deck", "/description": "Learn", "/rows/0/front": "q1",
                   "/rows/0/back": "a1", "/rows/1/front": "q2", "/rows/1/back": "a2",
                   "/rows/2/front": "q3", "/rows/2/back": "a3", "/rows/3/front": "q4",
                   "/rows/3/back": "a4", "/rows/4/front": "q5", "/rows/4/back": "a5"})");
    answer_row(k, "two cards, one without answer, empty title",
               R"({"title": "", "cards": [{"question": "q1"}, {"question": "q2", "answer": "b"}]})",
               success_title, "Dialog cards generated successfully!",
               R"({"/title": "", "/rows/0/front": "q1", "/rows/0/back": "",
                   "/rows/1/front": "q2", "/rows/1/back": "b"})");
    answer_row(k, "empty form", R"({"title": "", "task_description": "", "cards": []})", "Warning",
               no_content);
    answer_row(k, "object without its keys", R"({"questions": [{"question": "q"}]})", "Warning",
               no_content);
    answer_row(k, "cards a number", R"({"title": "Deck", "cards": 3})", "Error",
               refused + R"("cards" must be a list, not number)");
    answer_row(k, "a title that is a list", R"({"title": ["Deck"], "cards": [{"question": "q"}]})",
               "Error", refused + R"("title" must be text, not array)");
}

void true_false_rows() {
    const char* k = "true_false";
    answer_row(k, "answers in any case, defaults for what is missing",
               R"({"task_description": "Decide", "questions": [
                   {"question": "s1", "correct_answer": "TRUE", "correct_feedback": "Yes",
                    "wrong_feedback": "No"},
                   {"question": "s2", "correct_answer": "no"},
                   {"question": "s3"}, {"question": "s4 dropped"}]})",
               success_title, "True/False questions generated successfully!",
               R"({"/rows/0/question": "s1", "/rows/0/answer": "True",
                   "/rows/0/correct_feedback": "Yes", "/rows/0/wrong_feedback": "No",
                   "/rows/1/question": "s2", "/rows/1/answer": "False",
                   "/rows/1/correct_feedback": "Correct!", "/rows/1/wrong_feedback": "Incorrect.",
                   "/rows/2/question": "s3", "/rows/2/answer": "True",
                   "/rows/2/correct_feedback": "Correct!", "/rows/2/wrong_feedback": "Incorrect."})");
    answer_row(k, "False and mixed-case True",
               R"({"questions": [{"question": "a", "correct_answer": "false"},
                                 {"question": "b", "correct_answer": "tRuE"}]})",
               success_title, "True/False questions generated successfully!",
               R"({"/rows/0/question": "a", "/rows/0/answer": "False",
                   "/rows/0/correct_feedback": "Correct!", "/rows/0/wrong_feedback": "Incorrect.",
                   "/rows/1/question": "b", "/rows/1/answer": "True",
                   "/rows/1/correct_feedback": "Correct!",
                   "/rows/1/wrong_feedback": "Incorrect."})");
    answer_row(k, "a true that is not text, after a good question",
               R"({"questions": [{"question": "a"}, {"question": "b", "correct_answer": true}]})",
               "Error", refused + R"("correct_answer" must be text, not boolean)");
    answer_row(k, "empty form", R"({"task_description": "", "questions": []})", "Warning",
               no_content);
    answer_row(k, "marker", R"({"task_description": "error", "words": []})", "Error", oops, "{}",
               true);
}

QByteArray drag_distractors_answer(int count) {
    Json distractors = Json::array();
    for (int i = 1; i <= count; ++i)
        distractors.push_back(numbered("d", i));
    return Json{{"distractors", distractors}}.dump().c_str();
}

void drag_words_rows() {
    const char* k = "drag_words";
    static const QByteArray twenty_five = drag_distractors_answer(25);
    Json twenty = Json::array();
    for (int i = 1; i <= 20; ++i)
        twenty.push_back(numbered("d", i));
    static const QByteArray twenty_changes =
        Json{{"/num_distractors", 20}, {"/distractors", twenty}}.dump().c_str();
    answer_row(k, "twenty-five distractors count as twenty", twenty_five.constData(), success_title,
               "Drag words exercise generated successfully!", twenty_changes.constData());
    answer_row(k, "text, task and no distractors",
               R"({"task_description": "Drag", "text_field": "The (*sun*) shines.",
                   "distractors": [], "words": ["ignored"]})",
               success_title, "Drag words exercise generated successfully!",
               R"({"/task_description": "Drag", "/text_field": "The (*sun*) shines.",
                   "/num_distractors": 0, "/distractors": []})");
    answer_row(k, "empty form",
               R"({"task_description": "", "text_field": "", "words": [], "distractors": []})",
               "Warning", no_content);
    answer_row(k, "a distractor that is a number",
               R"({"text_field": "x (*y*) z", "distractors": ["a", 2]})", "Error",
               refused + R"(Item 2 of "distractors" must be text, not number)");
}

void text_field_rows() {
    answer_row("fill_blanks", "both texts",
               R"({"task_description": "Fill", "text_with_blanks": "A *cat* sat."})", success_title,
               "Fill in the blanks exercise generated successfully!",
               R"({"/task_description": "Fill", "/text_content": "A *cat* sat."})");
    answer_row("fill_blanks", "bracketed marks lose their brackets",
               R"({"text_with_blanks": "El (*cuerpo*) humano tiene (*206*) huesos.\n(*Dos*)."})",
               success_title, "Fill in the blanks exercise generated successfully!",
               R"({"/text_content": "El *cuerpo* humano tiene *206* huesos.\n*Dos*."})");
    answer_row("fill_blanks", "a compound mark keeps its inner stars",
               R"({"text_with_blanks": "The (*United* *States*) and (*a*)(*b*)."})", success_title,
               "Fill in the blanks exercise generated successfully!",
               R"({"/text_content": "The *United* *States* and *a**b*."})");
    answer_row("fill_blanks", "text without marks, brackets and stars alone stay",
               R"({"text_with_blanks": "No marks (here) * or (*\n*) there."})", success_title,
               "Fill in the blanks exercise generated successfully!",
               R"({"/text_content": "No marks (here) * or (*\n*) there."})");
    answer_row("fill_blanks", "marker in another case is text", R"({"task_description": "Error"})",
               success_title, "Fill in the blanks exercise generated successfully!",
               R"({"/task_description": "Error"})");
    answer_row("fill_blanks", "empty form", R"({"task_description": "", "text_with_blanks": ""})",
               "Warning", no_content);
    answer_row("fill_blanks", "a text that is a number",
               R"({"task_description": "Fill", "text_with_blanks": 5})", "Error",
               refused + R"("text_with_blanks" must be text, not number)");
    answer_row("find_words", "only the word list", R"({"word_list": "sun,moon"})", success_title,
               "Find the words exercise generated successfully!", R"({"/word_list": "sun,moon"})");
    answer_row("find_words", "all four, extra keys ignored",
               R"({"task_description": "Find", "word_list": "a,b", "word_list_header": "Words",
                   "fill_pool": "xyz", "extra": 1})",
               success_title, "Find the words exercise generated successfully!",
               R"({"/task_description": "Find", "/word_list": "a,b", "/word_list_header": "Words",
                   "/fill_pool": "xyz"})");
    answer_row("find_words", "a word list that is a number, after the task",
               R"({"task_description": "Find", "word_list": 7})", "Error",
               refused + R"("word_list" must be text, not number)");
    answer_row("mark_words", "only the text", R"({"text_field": "Mark *this*."})", success_title,
               "Mark the words content generated successfully!",
               R"({"/text_field": "Mark *this*."})");
    answer_row("mark_words", "empty form", R"({"task_description": "", "text_field": ""})",
               "Warning", no_content);
    answer_row("mark_words", "null", "null", "Warning", no_content, "{}", true);
    answer_row("mark_words", "empty text", "", "Error", refused + library_parse_failure(""));
}

void single_choice_rows() {
    const char* k = "single_choice_set";
    answer_row(k, "five questions for three rows, four answers cut to three",
               R"({"task_description": "Pick", "questions": [
                   {"question": "q1", "answers": ["r", "w1", "w2", "w3"]},
                   {"question": "q2", "answers": ["r2", "x"]},
                   {"answers": ["only"]}, {"question": "q4"}, {"question": "q5"}]})",
               success_title, "Single choice questions generated successfully!",
               R"({"/rows/0/question": "q1", "/rows/0/answers": ["r", "w1", "w2"],
                   "/rows/1/question": "q2", "/rows/1/answers/0": "r2", "/rows/1/answers/1": "x",
                   "/rows/2/question": "", "/rows/2/answers/0": "only"})");
    answer_row(k, "a question without answers keeps the row's answers",
               R"({"questions": [{"question": "q1"}]})", success_title,
               "Single choice questions generated successfully!", R"({"/rows/0/question": "q1"})");
    answer_row(k, "a second item that is a number",
               R"({"questions": [{"question": "q1", "answers": ["a", "b"]}, 4]})", "Error",
               refused + R"(Item 2 of "questions" must be an object, not number)");
    answer_row(k, "empty form", R"({"task_description": "", "questions": []})", "Warning",
               no_content);
}

Json default_choice(int number) {
    return {{"text", "Choice " + std::to_string(number)},
            {"correct", false},
            {"tip", "Hint"},
            {"chosen_feedback", "Message if selected"},
            {"not_chosen_feedback", "Message if not selected"}};
}

Json full_choice(const std::string& text, bool correct) {
    return {{"text", text},
            {"correct", correct},
            {"tip", "t-" + text},
            {"chosen_feedback", "c-" + text},
            {"not_chosen_feedback", "n-" + text}};
}

void multiple_choice_rows() {
    const char* k = "multiple_choice";
    const Json two{full_choice("a", true), full_choice("b", false)};
    Json six = Json::array();
    for (int i = 1; i <= 6; ++i)
        six.push_back(full_choice(numbered("c", i), i == 2));
    const Json answer = {
        {"questions",
         {{{"question", "Q1"}, {"choices", two}, {"single_point", true}, {"random_answers", false}},
          {{"question", "Q2"}, {"choices", six}},
          {{"question", "Q3"}, {"choices", {{{"text", "only text"}}}}},
          {{"question", "dropped"}}}}};
    static const QByteArray padded_answer = answer.dump().c_str();
    const Json changes = {
        {"/rows/0/question", "Q1"},
        {"/rows/0/single_point", true},
        {"/rows/0/random_answers", false},
        {"/rows/0/choices", {two[0], two[1], default_choice(3), default_choice(4)}},
        {"/rows/1/question", "Q2"},
        {"/rows/1/single_point", false},
        {"/rows/1/random_answers", true},
        {"/rows/1/choices", {six[0], six[1], six[2], six[3]}},
        {"/rows/2/question", "Q3"},
        {"/rows/2/single_point", false},
        {"/rows/2/random_answers", true},
        {"/rows/2/choices",
         {{{"text", "only text"},
           {"correct", false},
           {"tip", ""},
           {"chosen_feedback", ""},
           {"not_chosen_feedback", ""}},
          default_choice(2),
          default_choice(3),
          default_choice(4)}}};
    static const QByteArray padded_changes = changes.dump().c_str();
    answer_row(k, "padded, cut, defaults; fourth question dropped", padded_answer.constData(),
               success_title, "Multiple choice questions generated successfully!",
               padded_changes.constData());
    static const QByteArray default_changes =
        Json{{"/rows/0/question", "Q"},
             {"/rows/0/single_point", false},
             {"/rows/0/random_answers", true},
             {"/rows/0/choices",
              {default_choice(1), default_choice(2), default_choice(3), default_choice(4)}}}
            .dump()
            .c_str();
    answer_row(k, "a question without choices gets default ones",
               "```json\n{\"questions\": [{\"question\": \"Q\"}]}\n```", success_title,
               "Multiple choice questions generated successfully!", default_changes.constData());
    answer_row(k, "a choice that is not an object, in the second question",
               R"({"questions": [{"question": "ok"}, {"question": "Q", "choices": ["a"]}]})",
               "Error", refused + R"(Item 1 of "choices" must be an object, not string)");
    answer_row(k, "a flag that is text", R"({"questions": [{"single_point": "yes"}]})", "Error",
               refused + R"("single_point" must be true or false, not string)");
    answer_row(k, "questions an object", R"({"questions": {"question": "Q"}})", "Error",
               refused + R"("questions" must be a list, not object)");
    answer_row(k, "no questions", R"({"task_description": "anything"})", "Warning", no_content);
    answer_row(k, "marker", R"({"task_description": "error", "words": []})", "Error", oops);
    answer_row(
        k, "not JSON", "```json\n{\"questions\": [\n```", "Error",
        refused + "[json.exception.parse_error.101] parse error at line 1, column 16: syntax error "
                  "while parsing value - unexpected end of input; expected '[', '{', or a literal");
}

// One field an answer fills: the answer with "@" where its text goes, the field in the editor's
// snapshot, the key as the refusal names it, the longest text the field takes, and the character
// its texts repeat, named in the row when it is not "w".
void field_row(const char* kind, const char* answer, const char* field, const char* named,
               qsizetype longest, const char* character = "w", const char* character_name = "") {
    QTest::addRow("%s %s%s", kind, field, character_name)
        << QString(kind) << QByteArray(answer) << QByteArray(field) << QString(named) << longest
        << QString::fromUtf8(character);
}

// Every field an answer fills, its texts written with character.
void field_rows(const char* character = "w", const char* character_name = "") {
    const qsizetype line = AnswerValues::longest_line;
    const qsizetype box = AnswerValues::longest_box_text;
    const qsizetype exercise = AnswerValues::longest_exercise_text;
    field_row("crossword", R"({"words": [{"answer": "@"}]})", "/rows/0/answer", "\"answer\"", line,
              character, character_name);
    field_row("crossword", R"({"words": [{"clue": "@"}]})", "/rows/0/clue", "\"clue\"", line,
              character, character_name);
    field_row("crossword", R"({"words": [], "task_description": "@"})", "/task_description",
              "\"task_description\"", box, character, character_name);
    field_row("dialog_cards", R"({"cards": [{"question": "@"}]})", "/rows/0/front", "\"question\"",
              box, character, character_name);
    field_row("dialog_cards", R"({"cards": [{"answer": "@"}]})", "/rows/0/back", "\"answer\"", box,
              character, character_name);
    field_row("dialog_cards", R"({"title": "@"})", "/title", "\"title\"", line, character,
              character_name);
    field_row("dialog_cards", R"({"task_description": "@"})", "/description",
              "\"task_description\"", box, character, character_name);
    field_row("true_false", R"({"questions": [{"question": "@"}]})", "/rows/0/question",
              "\"question\"", box, character, character_name);
    field_row("true_false", R"({"questions": [{"correct_feedback": "@"}]})",
              "/rows/0/correct_feedback", "\"correct_feedback\"", line, character, character_name);
    field_row("true_false", R"({"questions": [{"wrong_feedback": "@"}]})", "/rows/0/wrong_feedback",
              "\"wrong_feedback\"", line, character, character_name);
    field_row("drag_words", R"({"text_field": "@"})", "/text_field", "\"text_field\"", exercise,
              character, character_name);
    field_row("drag_words", R"({"distractors": ["@"]})", "/distractors/0",
              "Item 1 of \"distractors\"", line, character, character_name);
    field_row("drag_words", R"({"task_description": "@"})", "/task_description",
              "\"task_description\"", box, character, character_name);
    field_row("fill_blanks", R"({"text_with_blanks": "@"})", "/text_content",
              "\"text_with_blanks\"", exercise, character, character_name);
    field_row("fill_blanks", R"({"task_description": "@"})", "/task_description",
              "\"task_description\"", box, character, character_name);
    field_row("find_words", R"({"task_description": "@"})", "/task_description",
              "\"task_description\"", line, character, character_name);
    field_row("find_words", R"({"word_list": "@"})", "/word_list", "\"word_list\"", box, character,
              character_name);
    field_row("find_words", R"({"fill_pool": "@"})", "/fill_pool", "\"fill_pool\"", line, character,
              character_name);
    field_row("single_choice_set", R"({"questions": [{"question": "@"}]})", "/rows/0/question",
              "\"question\"", line, character, character_name);
    field_row("single_choice_set", R"({"questions": [{"answers": ["@"]}]})", "/rows/0/answers/0",
              "Item 1 of \"answers\"", line, character, character_name);
    field_row("multiple_choice", R"({"questions": [{"question": "@"}]})", "/rows/0/question",
              "\"question\"", box, character, character_name);
    for (const std::string key : {"text", "tip", "chosen_feedback", "not_chosen_feedback"})
        field_row("multiple_choice",
                  (R"({"questions": [{"choices": [{")" + key + R"(": "@"}]}]})").c_str(),
                  ("/rows/0/choices/0/" + key).c_str(), ("\"" + key + "\"").c_str(), line,
                  character, character_name);
    field_row("mark_words", R"({"text_field": "@"})", "/text_field", "\"text_field\"", exercise,
              character, character_name);
    field_row("mark_words", R"({"task_description": "@"})", "/task_description",
              "\"task_description\"", box, character, character_name);
}

// answer with its "@" replaced by text.
Json answer_holding(const QByteArray& answer, const QString& text) {
    std::string written = answer.toStdString();
    const std::string quoted = Json(text.toStdString()).dump();
    written.replace(written.find("\"@\""), 3, quoted);
    return Json::parse(written);
}

QString english_count(qsizetype count) {
    return QLocale(QLocale::English).toString(count);
}

QString too_many_emoji() {
    return "The answer must hold at most " + english_count(AnswerValues::most_emoji) + " emoji";
}

// code_points as a list of texts of a thousand each.
Json texts_of(const std::vector<char32_t>& code_points) {
    Json texts = Json::array();
    for (std::size_t first = 0; first < code_points.size(); first += 1'000) {
        const std::vector<char32_t> part(
            code_points.begin() + std::ptrdiff_t(first),
            code_points.begin() + std::ptrdiff_t(std::min(first + 1'000, code_points.size())));
        texts.push_back(unicode_emoji::text_of(part).toStdString());
    }
    return texts;
}

// What an answer's emoji tally says of texts read as an editor reads them; nothing when it takes
// them.
QString emoji_refusal(const Json& texts) {
    try {
        const AnswerValues::EmojiTally tally;
        for (std::size_t text = 0; text < texts.size(); ++text)
            AnswerValues::text_item(texts, text, "cards", AnswerValues::longest_exercise_text);
        tally.check();
    } catch (const std::invalid_argument& refusal) {
        return QString::fromUtf8(refusal.what());
    }
    return {};
}

// The code points of kind's answer that it counts as emoji, under the keys its editor takes.
qsizetype counted_under_answer_keys(const QString& kind, const Json& answer) {
    const auto& entries = ActivityTypes::entries();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&kind](const auto& e) { return kind == e.key; });
    qsizetype count = 0;
    for (const QString& key : entry->profile.answer_keys)
        if (answer.contains(key.toStdString()))
            count += unicode_emoji::counted_in(answer[key.toStdString()]);
    return count;
}

// The refusal of an answer for its emoji, which names their bound, as the box shows it.
void check_emoji_refusal_shown() {
    const auto boxes = UserDialogs::take_boxes();
    QCOMPARE(boxes.size(), 1u);
    QCOMPARE(boxes[0].title, "Error");
    QVERIFY2(boxes[0].text.endsWith(too_many_emoji()), qPrintable(boxes[0].text));
}

// Each of code_points counts as one emoji: each most_emoji + 1 of them in a row are refused, and
// taken without their first or their last. The tally stops past its bound, so the code points are
// counted in groups no larger than that.
void check_each_counts_once(const std::vector<char32_t>& code_points) {
    const auto group = static_cast<std::ptrdiff_t>(AnswerValues::most_emoji) + 1;
    QVERIFY(std::ptrdiff_t(code_points.size()) >= group);
    for (std::ptrdiff_t first = 0; first < std::ptrdiff_t(code_points.size()); first += group) {
        const auto begin =
            code_points.begin() + std::min(first, std::ptrdiff_t(code_points.size()) - group);
        const auto text = [](auto from, auto to) {
            return texts_of(std::vector<char32_t>(from, to));
        };
        QCOMPARE(emoji_refusal(text(begin, begin + group)), too_many_emoji());
        QCOMPARE(emoji_refusal(text(begin + 1, begin + group)), QString());
        QCOMPARE(emoji_refusal(text(begin, begin + group - 1)), QString());
    }
}

// A text of length units: copies of piece while they fit, then letters.
QString text_of_pieces(const QString& piece, qsizetype length) {
    QString text;
    while (text.size() + piece.size() <= length)
        text += piece;
    return text + QString(length - text.size(), u'w');
}

// The string values of a snapshot, by JSON pointer.
std::map<std::string, Json> string_values(const Json& snapshot) {
    std::map<std::string, Json> values;
    const Json flat = snapshot.flatten();
    for (const auto& [pointer, value] : flat.items())
        if (value.is_string())
            values[pointer] = value;
    return values;
}

// Whether the element at index of list differs from the one of before.
bool element_changed(const Json& list, const Json& before, std::size_t index) {
    return index >= before.size() || list[index] != before[index];
}

// The places of a row whose values differ: a question's choices, each one place, hold seven
// times its own text, the rest of a row one place.
int written_row_places(const Json& before, const Json& after) {
    if (!after.contains("choices"))
        return after != before;
    int written = 0;
    for (std::size_t choice = 0; choice < after["choices"].size(); ++choice)
        written += element_changed(after["choices"], before["choices"], choice);
    Json rest = after;
    Json rest_before = before;
    rest.erase("choices");
    rest_before.erase("choices");
    return written + (rest != rest_before);
}

// The places of the rows, and the fields outside any row, whose values differ between two
// snapshots; the distractors' count changes with their list.
int written_places(const Json& before, const Json& after) {
    int written = 0;
    for (const auto& [key, value] : after.items()) {
        if (key == "rows") {
            for (std::size_t row = 0; row < value.size(); ++row)
                written += written_row_places(before[key][row], value[row]);
        } else if (key != "num_distractors") {
            written += value != before[key];
        }
    }
    return written;
}

// Every one-line field of a filled editor shows the start of its text, however long.
void check_text_starts_shown(const QWidget& editor) {
    for (const QLineEdit* field : editor.findChildren<QLineEdit*>())
        if (!qobject_cast<const QAbstractSpinBox*>(field->parent()))
            QVERIFY2(field->cursorPosition() == 0, qPrintable(field->text()));
}

// An answer each kind fills rows or texts from.
const char* filling_answer(const QString& kind) {
    static const std::map<QString, const char*> answers{
        {"crossword", R"({"words": [{"answer": "sun", "clue": "A star"}]})"},
        {"dialog_cards", R"({"cards": [{"question": "Sol", "answer": "Sun"}]})"},
        {"true_false", R"({"questions": [{"question": "The sun is a star."}]})"},
        {"drag_words", R"({"text_field": "The *sun* is a star."})"},
        {"fill_blanks", R"({"text_with_blanks": "The *sun* is a star."})"},
        {"find_words", R"({"word_list": "sun,moon"})"},
        {"single_choice_set", R"({"questions": [{"question": "What is the sun?"}]})"},
        {"multiple_choice", R"({"questions": [{"question": "What is the sun?"}]})"},
        {"mark_words", R"({"text_field": "The *sun* is a star."})"}};
    return answers.at(kind);
}

void add_kinds() {
    QTest::addColumn<QString>("kind");
    for (const AssistedKind& kind : assisted_kinds())
        QTest::newRow(qPrintable(kind.name)) << kind.name;
}

QList<QScrollArea*> tab_pages(const ActivityWidget& editor) {
    QList<QScrollArea*> pages;
    for (int tab = 0; tab < editor.tab_widget->count(); ++tab)
        pages.append(qobject_cast<QScrollArea*>(editor.tab_widget->widget(tab)));
    return pages;
}

// Whether a label names field: one whose buddy it is.
bool labelled(const QWidget& field) {
    for (const QLabel* label : field.window()->findChildren<QLabel*>())
        if (label->buddy() == &field)
            return true;
    return false;
}

} // namespace

// The largest text a reply holds, without a place to break a line.
QByteArray text_of_reply_size() {
    return QByteArray((qsizetype(16) << 20) - 1024, 'x');
}

// A request thread's work for a road of text from outside to a box: the model's text, the
// proxy's failure record, or a failure of the request.
AssistedFrame::PromptBuilder builder_of_road(const QString& road, const std::string& text) {
    if (road == "failure")
        return [text](const GenerationInputs&) -> Json { throw std::runtime_error(text); };
    if (road == "failure record") {
        stub_proxy::install();
        const std::lock_guard lock(stub_proxy::state().mutex);
        stub_proxy::state().reply = Json{{"success", false}, {"error", text}}.dump();
        stub_proxy::state().failure.clear();
        return [](const GenerationInputs& in) {
            return EnhancedMultipleChoiceWidget::_generate_multiple_choice_questions_with_config(
                in.lesson_text, in.instructions,
                Json::array({{{"question_number", 1}, {"num_choices", 4}}}), in.language,
                in.proxy_address);
        };
    }
    return [text](const GenerationInputs&) { return Json(text); };
}

class TestAssistedAnswers : public QObject {
    Q_OBJECT

    std::shared_ptr<Morvish> morvish;
    // Where the next field's text begins among the emoji of Unicode's data.
    std::size_t next_unicode_emoji_ = 0;

private slots:
    void initTestCase() {
        UserDialogs::begin_test_mode();
        morvish = std::make_shared<Morvish>();
    }

    void cleanup() {
        QVERIFY(UserDialogs::take_boxes().empty());
        QCOMPARE(UserDialogs::drop_unused_answers(), 0);
    }

    void answer_fills_editor_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<bool>("as_object");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("changes");
        crossword_rows();
        dialog_cards_rows();
        true_false_rows();
        drag_words_rows();
        text_field_rows();
        single_choice_rows();
        multiple_choice_rows();
    }

    // The editor ends exactly as the answer says, or unchanged when the answer is refused;
    // one box, or none where the crossword shows none.
    void answer_fills_editor() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, result);
        QFETCH(bool, as_object);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QByteArray, changes);
        const AssistedKind& assisted = assisted_kind_named(kind);
        auto widget = assisted.make(morvish);
        Json expected = assisted.snapshot(*widget);
        const Json change_list = Json::parse(changes.toStdString());
        for (const auto& [pointer, value] : change_list.items())
            expected[Json::json_pointer(pointer)] = value;

        assisted.deliver(*widget, as_object ? Json::parse(result.toStdString())
                                            : Json(result.toStdString()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const Json actual = assisted.snapshot(*widget);
        QVERIFY2(actual == expected, (actual.dump(1) + "\n!=\n" + expected.dump(1)).c_str());
        check_boxes_shown(title, text, widget.get());
        if (!change_list.empty())
            check_text_starts_shown(*widget);
    }

    void new_generation_shows_each_tab_from_its_start_data() { add_kinds(); }

    // A teacher scrolled down to read the items of a generation sees the next one's first items.
    void new_generation_shows_each_tab_from_its_start() {
        QFETCH(QString, kind);
        const AssistedKind& assisted = assisted_kind_named(kind);
        auto widget = assisted.make(morvish);
        widget->resize(600, 200);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        const Json answer = Json(std::string(filling_answer(kind)));
        assisted.deliver(*widget, answer);
        for (QScrollArea* page : tab_pages(*widget)) {
            widget->tab_widget->setCurrentWidget(page);
            for (int round = 0; round < 4; ++round) // lays the page out, area by area
                QCoreApplication::processEvents();
            QVERIFY(page->verticalScrollBar()->maximum() > 0);
            page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        }
        assisted.deliver(*widget, answer);
        QCOMPARE(UserDialogs::take_boxes().size(), kind == "crossword" ? 0u : 2u);
        for (const QScrollArea* page : tab_pages(*widget))
            QCOMPARE(page->verticalScrollBar()->value(), 0);
    }

    void fields_say_what_they_hold_once_filled_data() { add_kinds(); }

    // A field named only by its placeholder loses the name as it is filled: it keeps it as its
    // tool tip.
    void fields_say_what_they_hold_once_filled() {
        QFETCH(QString, kind);
        auto widget = assisted_kind_named(kind).make(morvish);
        for (QLineEdit* field : widget->findChildren<QLineEdit*>())
            if (!field->placeholderText().isEmpty())
                QVERIFY2(field->toolTip() == field->placeholderText() || labelled(*field),
                         qPrintable(field->placeholderText()));
    }

    void each_field_takes_a_text_up_to_its_bound_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("named");
        QTest::addColumn<qsizetype>("longest");
        QTest::addColumn<QString>("character");
        field_rows();
        // A character beyond 16 bits takes two units, as a field counts it.
        field_rows("𠀀", ", CJK beyond 16 bits");
        field_row("crossword", R"({"words": [{"answer": "@"}]})", "/rows/0/answer", "\"answer\"",
                  AnswerValues::longest_line, "😀", ", emoji");
        field_row("drag_words", R"({"text_field": "@"})", "/text_field", "\"text_field\"",
                  AnswerValues::longest_exercise_text, "𝐀", ", math letters");
    }

    // A text as long as the field takes fills it; one UTF-16 unit more and the whole answer is
    // refused, the editor unchanged, with the bound and the length in UTF-16 units named in the
    // box.
    void each_field_takes_a_text_up_to_its_bound() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, field);
        QFETCH(QString, named);
        QFETCH(qsizetype, longest);
        QFETCH(QString, character);
        const AssistedKind& assisted = assisted_kind_named(kind);
        const Json::json_pointer pointer(field.toStdString());
        auto widget = assisted.make(morvish);
        const Json before = assisted.snapshot(*widget);

        const QString longest_text = text_of_pieces(character, longest);
        QCOMPARE(longest_text.size(), longest);
        const QString too_long = longest_text + u'w';
        assisted.deliver(*widget, answer_holding(answer, too_long));
        QCOMPARE(assisted.snapshot(*widget), before);
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].title, "Error");
        QVERIFY2(boxes[0].text.endsWith(named + " must be text of at most " +
                                        english_count(longest) + " characters, not " +
                                        english_count(too_long.size())),
                 qPrintable(boxes[0].text));

        assisted.deliver(*widget, answer_holding(answer, longest_text));
        QCOMPARE(assisted.snapshot(*widget)[pointer], Json(longest_text.toStdString()));
        for (const auto& box : UserDialogs::take_boxes())
            QVERIFY2(box.title != "Error", qPrintable(box.text));
    }

    void an_answer_takes_emoji_up_to_their_bound_data() {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<int>("emoji");
        QTest::newRow("face") << QStringLiteral("\U0001F600") << 1;
        QTest::newRow("face and space") << QStringLiteral("\U0001F600 ") << 1;
        QTest::newRow("flag") << QStringLiteral("\U0001F1EB\U0001F1F7") << 2;
        QTest::newRow("skin tone") << QStringLiteral("\U0001F44D\U0001F3FD") << 2;
        QTest::newRow("keycap") << QStringLiteral("1\uFE0F\u20E3") << 2;
        QTest::newRow("heart as emoji") << QStringLiteral("\u2764\uFE0F") << 2;
        QTest::newRow("sparkles") << QStringLiteral("\u2728") << 1;
        QTest::newRow("joined family")
            << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466") << 4;
        QTest::newRow("region's flag")
            << QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074"
                              "\U000E007F")
            << 7;
    }

    // The cards of an answer take AnswerValues::most_emoji emoji of each kind, counted in the
    // code points a colour font draws; one more in a text that is written, and the whole answer is
    // refused, the editor unchanged. Emoji in a card past the editor's rows, which is never
    // written, and under a key the editor does not take are not counted.
    void an_answer_takes_emoji_up_to_their_bound() {
        QFETCH(QString, piece);
        QFETCH(int, emoji);
        const AssistedKind& assisted = assisted_kind_named("dialog_cards");
        auto widget = assisted.make(morvish);
        const Json before = assisted.snapshot(*widget);
        Json cards = Json::array();
        QString card;
        // The pieces while they fit the bound, then single faces.
        for (int count = 0; count < AnswerValues::most_emoji;) {
            const bool whole = count + emoji <= AnswerValues::most_emoji;
            const QString next = whole ? piece : QStringLiteral("\U0001F600");
            if (card.size() + next.size() > AnswerValues::longest_box_text) {
                cards.push_back({{"question", card.toStdString()}});
                card.clear();
            }
            card += next;
            count += whole ? emoji : 1;
        }
        cards.push_back({{"question", card.toStdString()}});
        QVERIFY(cards.size() <= before["rows"].size());
        while (cards.size() < before["rows"].size())
            cards.push_back({{"question", "w"}});
        const Json unused_key =
            QString(piece).repeated(AnswerValues::longest_line / piece.size()).toStdString();

        assisted.deliver(*widget, {{"cards", cards}, {"title", "\U0001F600"}});
        QCOMPARE(assisted.snapshot(*widget), before);
        check_boxes_shown("Error", refused + too_many_emoji(), widget.get());

        Json past_rows = {{"cards", cards}, {"words", Json::array({unused_key})}};
        past_rows["cards"].push_back({{"question", "\U0001F600"}});
        assisted.deliver(*widget, past_rows);
        const Json filled = assisted.snapshot(*widget);
        QCOMPARE(filled["rows"].size(), cards.size());
        for (std::size_t row = 0; row < cards.size(); ++row)
            QCOMPARE(filled["rows"][row]["front"], cards[row]["question"]);
        check_boxes_shown(success_title, "Dialog cards generated successfully!", widget.get());
    }

    // A question past the editor's fifty, however long and however many emoji it holds, is
    // never written, so never counted: the answer is taken as without it, and taking it costs the
    // window's thread no more than without it (its longest turn, least of three runs each, a
    // wide margin).
    void a_question_past_the_rows_is_not_counted() {
        const AssistedKind& assisted = assisted_kind_named("multiple_choice");
        auto widget = assisted.make(morvish);
        for (int pass = 0; pass < 2; ++pass) {
            for (QSpinBox* count : widget->findChildren<QSpinBox*>())
                count->setValue(count->maximum());
            QCoreApplication::processEvents();
        }
        Json answer = {{"questions", Json::array()}};
        for (int row = 0; row < 50; ++row)
            answer["questions"].push_back({{"question", numbered("q", row)}});
        std::string long_text;
        while (long_text.size() < (std::size_t(16) << 20) - 1024)
            long_text += "\U00020000";
        Json past = answer;
        past["questions"].push_back(
            {{"question",
              long_text + QString(QStringLiteral("\U0001F600")).repeated(151).toStdString()}});
        AssistedFrame& frame = frame_of(*widget);
        // The longest turn until the request thread's answer is taken, which the thread parsed as
        // the program's do, the least of three; each is then written and announced.
        const auto turn_ms = [&](const Json& given) {
            double least = std::numeric_limits<double>::infinity();
            for (int run = 0; run < 3; ++run) {
                frame.start_thread([given](const GenerationInputs&) { return given; });
                least = std::min(least, thread_time::longest_turn_ms(
                                            [&frame] { return frame.ai_thread != nullptr; }));
                finish_filling(frame);
                check_boxes_shown(success_title,
                                  "Multiple choice questions generated successfully!",
                                  widget.get());
            }
            return least;
        };
        const double floor_ms = turn_ms(answer);
        const Json without = assisted.snapshot(*widget);
        QCOMPARE(without["rows"].size(), 50u);
        const double past_ms = turn_ms(past);
        QCOMPARE(assisted.snapshot(*widget), without);
        qInfo("the answer's turn: %.1f ms, %.1f ms without the question past the rows", past_ms,
              floor_ms);
        QVERIFY2(past_ms < 2 * floor_ms + 10,
                 qPrintable(QStringLiteral("%1 ms against %2 ms").arg(past_ms).arg(floor_ms)));
    }

    void a_text_from_outside_reaches_a_box_cut_to_its_room_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("road");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("start");
        const QByteArray unclosed = '"' + text_of_reply_size();
        const QString parse_error = "[json.exception.parse_error.101] parse error at line 1";
        QTest::newRow("crossword, the model's invalid JSON and its raw text")
            << "crossword" << "answer" << unclosed
            << "Failed to parse AI response:\n" + parse_error;
        QTest::newRow("crossword, the model's text without break points")
            << "crossword" << "answer" << text_of_reply_size()
            << "Failed to parse AI response:\n" + parse_error;
        QTest::newRow("dialog cards, the model's invalid JSON")
            << "dialog_cards" << "answer" << unclosed << refused + parse_error;
        QTest::newRow("multiple choice, the proxy's error")
            << "multiple_choice" << "failure record" << text_of_reply_size()
            << "Error generating questions: xxxx";
        QTest::newRow("true/false, a failure of the request")
            << "true_false" << "failure" << text_of_reply_size()
            << "Error generating questions: xxxx";
    }

    // A text from outside of the largest size a reply has reaches the box cut to a box's room, its
    // start kept and "…" where it was cut: the window's thread is held under 200 ms in any turn
    // (its processor time) from the request's start to the box.
    void a_text_from_outside_reaches_a_box_cut_to_its_room() {
        QFETCH(QString, kind);
        QFETCH(QString, road);
        QFETCH(QByteArray, text);
        QFETCH(QString, start);
        auto widget = assisted_kind_named(kind).make(morvish);
        AssistedFrame& frame = frame_of(*widget);
        frame.start_thread(builder_of_road(road, text.toStdString()));
        const double longest = thread_time::longest_turn_ms(
            [&frame] { return frame.ai_thread || frame.filling_answer(); });
        TalvernLibrary::use_entry_for_tests(nullptr, nullptr);
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].title, "Error");
        QVERIFY2(boxes[0].text.startsWith(start), qPrintable(boxes[0].text.left(300)));
        QVERIFY(boxes[0].text.size() <= ShownText::box.units + 1);
        QVERIFY(boxes[0].text.endsWith(QStringLiteral("xxx…")));
        qInfo("longest turn of the window's thread: %.1f ms", longest);
        QVERIFY2(longest < 200, qPrintable(QStringLiteral("%1 ms").arg(longest)));
    }

    void emoji_are_added_up_over_keys_and_items_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("dialog cards, over keys")
            << "dialog_cards"
            << QByteArray(
                   R"({"title": "@", "task_description": "@", "cards": [{"question": "@"}]})");
        QTest::newRow("dialog cards, over cards")
            << "dialog_cards"
            << QByteArray(R"({"cards": [{"question": "@"}, {"answer": "@"}, {"question": "@"}]})");
        QTest::newRow("crossword, over keys and a word's texts")
            << "crossword"
            << QByteArray(R"({"task_description": "@", "words": [{"answer": "@", "clue": "@"}]})");
        QTest::newRow("multiple choice, over questions and choices")
            << "multiple_choice"
            << QByteArray(R"({"questions": [{"question": "@", "choices": [{"text": "@"},
                              {"tip": "@"}]}, {"question": "@"}]})");
    }

    // The emoji of every text under every key the editor takes are added up: spread so that no
    // key, item or text alone holds more than an answer takes, one past the bound is refused, the
    // editor unchanged, and the bound itself is taken.
    void emoji_are_added_up_over_keys_and_items() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, answer);
        const AssistedKind& assisted = assisted_kind_named(kind);
        auto widget = assisted.make(morvish);
        const Json before = assisted.snapshot(*widget);
        const qsizetype places = answer.count("\"@\"");
        const auto spread = [&answer, places](qsizetype emoji) {
            std::string spread_answer = answer.toStdString();
            for (qsizetype place = 0; place < places; ++place) {
                const qsizetype here = emoji / places + (place < emoji % places);
                spread_answer.replace(
                    spread_answer.find("\"@\""), 3,
                    Json(QString(QStringLiteral("\U0001F600")).repeated(here).toStdString())
                        .dump());
            }
            return Json::parse(spread_answer);
        };
        QVERIFY(AnswerValues::most_emoji / places < AnswerValues::most_emoji);

        assisted.deliver(*widget, spread(AnswerValues::most_emoji + 1));
        QCOMPARE(assisted.snapshot(*widget), before);
        check_emoji_refusal_shown();

        assisted.deliver(*widget, spread(AnswerValues::most_emoji));
        QVERIFY(assisted.snapshot(*widget) != before);
        for (const auto& box : UserDialogs::take_boxes())
            QVERIFY2(box.title != "Error", qPrintable(box.text));
    }

    // Every code point Unicode's data marks counts as one emoji, in whichever text of an answer it
    // stands; no other code point counts, so the bound's worth of them beside all others is taken.
    void every_code_point_unicode_marks_counts_once() {
        const std::vector<char32_t>& counted = unicode_emoji::counted_code_points();
        check_each_counts_once(counted);

        Json others = texts_of(unicode_emoji::code_points_where(
            [](UChar32 c) { return !U_IS_SURROGATE(c) && !unicode_emoji::counted(c); }));
        const auto first_counted = [&counted](std::size_t count) {
            return std::vector<char32_t>(counted.begin(), counted.begin() + std::ptrdiff_t(count));
        };
        others.push_back(
            unicode_emoji::text_of(first_counted(AnswerValues::most_emoji)).toStdString());
        QCOMPARE(emoji_refusal(others), QString());
        others.back() =
            unicode_emoji::text_of(first_counted(AnswerValues::most_emoji + 1)).toStdString();
        QCOMPARE(emoji_refusal(others), too_many_emoji());
    }

    // Every character the colour emoji font has and the window's own font lacks, which the layout
    // draws from the colour font, counts as an emoji; controls aside, which draw nothing.
    void what_the_colour_emoji_font_draws_counts() {
        const QString colour_family = QStringLiteral("Noto Color Emoji");
        const QRawFont colour = QRawFont::fromFont(QFont(colour_family));
        if (colour.familyName() != colour_family)
            QSKIP("The colour emoji font is not installed");
        const QRawFont window_font = QRawFont::fromFont(QApplication::font());
        QVERIFY(window_font.familyName() != colour_family);
        const std::vector<char32_t> drawn = unicode_emoji::code_points_where([&](UChar32 c) {
            return !U_IS_SURROGATE(c) && u_charType(c) != U_CONTROL_CHAR &&
                   colour.supportsCharacter(uint(c)) && !window_font.supportsCharacter(uint(c));
        });
        QVERIFY(qsizetype(drawn.size()) > AnswerValues::most_emoji);
        check_each_counts_once(drawn);
    }

    void each_field_at_its_bound_counts_unicode_emoji_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("named");
        QTest::addColumn<qsizetype>("longest");
        QTest::addColumn<QString>("character");
        field_rows();
    }

    // Every field at its bound in the emoji of Unicode's data, taken in turn from where the last
    // row's text ended, so that each of them stands in some field: an answer with more emoji than
    // an answer takes is refused, naming how many, the editor unchanged; one within it is written.
    void each_field_at_its_bound_counts_unicode_emoji() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, field);
        QFETCH(qsizetype, longest);
        const AssistedKind& assisted = assisted_kind_named(kind);
        auto widget = assisted.make(morvish);
        const Json before = assisted.snapshot(*widget);
        const std::vector<char32_t>& emoji = unicode_emoji::emoji_code_points();
        QString text;
        while (text.size() + 1 + QChar::requiresSurrogates(emoji[next_unicode_emoji_]) <= longest) {
            text += unicode_emoji::text_of({emoji[next_unicode_emoji_]});
            next_unicode_emoji_ = (next_unicode_emoji_ + 1) % emoji.size();
        }
        text += QString(longest - text.size(), u'w');

        assisted.deliver(*widget, answer_holding(answer, text));
        if (const qsizetype count = unicode_emoji::counted_in(text);
            count > AnswerValues::most_emoji) {
            QCOMPARE(assisted.snapshot(*widget), before);
            check_emoji_refusal_shown();
            return;
        }
        QCOMPARE(assisted.snapshot(*widget)[Json::json_pointer(field.toStdString())],
                 Json(text.toStdString()));
        for (const auto& box : UserDialogs::take_boxes())
            QVERIFY2(box.title != "Error", qPrintable(box.text));
    }

    void largest_answer_is_written_a_row_at_a_time_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("text");
        for (const AssistedKind& kind : assisted_kinds())
            for (int text = 0; text < int(std::size(text_kinds)); ++text)
                QTest::addRow("%s %s", qPrintable(kind.name), text_kinds[text].name)
                    << kind.name << text;
    }

    // The largest answer, every text at its bound in each kind of text that costs layout most,
    // is written a row, a choice or a field in each turn of the event loop, never in the turn that
    // takes it, while the editor takes no input; then every text is as the answer has it. One with
    // more emoji than an answer takes, as Unicode's data marks them, is refused at once, naming
    // how many.
    void largest_answer_is_written_a_row_at_a_time() {
        QFETCH(QString, kind);
        QFETCH(int, text);
        const AssistedKind& assisted = assisted_kind_named(kind);
        auto widget = assisted.make(morvish);
        AssistedFrame& frame = frame_of(*widget);
        const Json before = assisted.snapshot(*widget);
        const Json answer = largest_answer(kind, text_kinds[text], 0);

        frame._on_questions_generated(answer);
        QCOMPARE(assisted.snapshot(*widget), before);
        if (const qsizetype emoji = counted_under_answer_keys(kind, answer);
            emoji > AnswerValues::most_emoji) {
            QVERIFY(!frame.filling_answer());
            check_emoji_refusal_shown();
            return;
        }
        QVERIFY(frame.filling_answer());
        Json written = before;
        int turns = 0;
        while (frame.filling_answer()) {
            QVERIFY(!widget->isEnabled());
            QVERIFY(UserDialogs::take_boxes().empty());
            QCoreApplication::processEvents();
            const Json now = assisted.snapshot(*widget);
            QVERIFY2(written_places(written, now) <= 1, qPrintable(QString::number(turns)));
            written = now;
            ++turns;
        }
        QVERIFY(widget->isEnabled());
        QVERIFY(turns > 1);

        const TextKind& kind_of_text = text_kinds[text];
        const std::set<std::string> texts{
            text_of_kind(kind_of_text, AnswerValues::longest_line, 0),
            text_of_kind(kind_of_text, AnswerValues::longest_box_text, 0),
            text_of_kind(kind_of_text, AnswerValues::longest_exercise_text, 0)};
        const auto values_before = string_values(before);
        int changed = 0;
        for (const auto& [pointer, value] : string_values(written)) {
            if (const auto was = values_before.find(pointer);
                was != values_before.end() && was->second == value)
                continue;
            QVERIFY2(texts.contains(value.get<std::string>()), pointer.c_str());
            ++changed;
        }
        QVERIFY(changed > 0);
        UserDialogs::take_boxes();
    }

    void opening_a_tab_after_a_fill_is_quick_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"dialog_cards", "true_false", "multiple_choice"})
            QTest::newRow(kind) << kind;
    }

    // The largest answer, Latin and Hebrew alternating in every text, written while its rows'
    // tab is not shown: opening that tab afterwards holds the window's thread (in its processor
    // time) no longer than the goal for any turn; the texts were laid out as they were written.
    void opening_a_tab_after_a_fill_is_quick() {
        QFETCH(QString, kind);
        const TextKind& alternating = *std::ranges::find(
            text_kinds, std::string_view("latin_hebrew"), [](const TextKind& k) { return k.name; });
        auto widget = assisted_kind_named(kind).make(morvish);
        widget->resize(1200, 900);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        // Every count at its most, the rows of a new count added in a turn of their own.
        for (int pass = 0; pass < 2; ++pass) {
            for (QSpinBox* count : widget->findChildren<QSpinBox*>())
                count->setValue(count->maximum());
            QCoreApplication::processEvents();
        }
        AssistedFrame& frame = frame_of(*widget);
        for (int variant : {0, 1}) {
            widget->tab_widget->setCurrentIndex(0);
            frame._on_questions_generated(largest_answer(kind, alternating, variant));
            while (frame.filling_answer())
                QCoreApplication::processEvents();
            UserDialogs::take_boxes();
            const double start = thread_cpu_ms();
            widget->tab_widget->setCurrentIndex(1);
            QCoreApplication::processEvents();
            const double opening_ms = thread_cpu_ms() - start;
            QVERIFY2(opening_ms <= thread_time::turn_bound_ms(200),
                     qPrintable(QString::number(opening_ms)));
        }
    }

    // A press while an answer is still being written is refused as during its generation: the
    // rows not yet written belong to the answer. The answer, written while the teacher reads the
    // warning, tells of its success once the warning is closed.
    void no_generation_starts_while_an_answer_is_written() {
        auto widget = assisted_kind_named("dialog_cards").make(morvish);
        AssistedFrame& frame = frame_of(*widget);
        QTemporaryDir folder;
        frame.set_lesson_file_path(folder.filePath("lesson.txt"));
        frame._on_questions_generated(largest_answer("dialog_cards", text_kinds[0], 0));
        QVERIFY(frame.filling_answer());
        std::vector<UserDialogs::Box> while_warned;
        bool written_while_warned = false;
        UserDialogs::hold_next_box(200, [&] {
            while_warned = UserDialogs::take_boxes();
            written_while_warned = !frame.filling_answer();
        });
        QCOMPARE(frame.generate_questions(Json::object()), std::nullopt);
        QVERIFY(written_while_warned);
        QCOMPARE(while_warned.size(), 1u);
        QCOMPARE(while_warned[0].text, "A generation is already running.");
        check_boxes_shown(success_title, "Dialog cards generated successfully!", widget.get());
    }

    // A crossword answer that is no JSON is shown with the text exactly as received.
    void crossword_parse_failure_shows_raw_text() {
        EnhancedCrosswordWidget widget(morvish);
        widget._on_questions_generated(Json("```json\n{broken <b>json</b>\n```"));
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QVERIFY(boxes[0].text.endsWith("\nRaw result:\n```json\n{broken <b>json</b>\n```"));
    }
};

QTEST_MAIN(TestAssistedAnswers)
#include "test_assisted_answers.moc"
