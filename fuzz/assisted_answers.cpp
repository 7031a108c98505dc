// Arbitrary model text through the whole answer road of the nine AI-assisted editors: cleaning,
// parsing, the check of the whole answer and the filling of a real editor. The first byte of an
// input picks the editor kind (its value modulo nine, in the main window's order), the rest is
// the model's text. One editor of each kind lives for the whole run; after each input it is
// either unchanged or holds exactly what the answer said, worked out here independently from
// the editor's snapshot.

#include "AnswerCleaner.h"
#include "AnswerValues.h"
#include "AssistedWidgets.h"
#include "UserDialogs.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace assisted_widgets;

namespace {

// What a field shows after being given text.
Json shown_line(const std::string& text) {
    // One line edit serves every call and is made on first use, which comes only after editors()
    // has started the application; the expectation is whatever a real line edit gives back, so any
    // change the widget makes to the text is matched without being modelled here.
    static QLineEdit field;
    field.setText(QString::fromStdString(text));
    return field.text().toStdString();
}

// Same as shown_line, but with a plain text box for multi-line fields.
Json shown_plain(const std::string& text) {
    static QTextEdit field;
    field.setPlainText(QString::fromStdString(text));
    return field.toPlainText().toStdString();
}

// An answer the editor must refuse as a whole.
struct Refused {};

// The longest text of each kind of field, in UTF-16 units.
constexpr qsizetype line = AnswerValues::longest_line;
constexpr qsizetype box = AnswerValues::longest_box_text;
constexpr qsizetype exercise = AnswerValues::longest_exercise_text;

// Any value that is not a string, or is longer than longest in UTF-16 units, refuses the whole
// answer. For example, a number given for a clue throws Refused rather than being skipped.
std::string fitting(const Json& value, qsizetype longest) {
    if (!value.is_string() || QString::fromStdString(value.get<std::string>()).size() > longest)
        throw Refused{};
    return value.get<std::string>();
}

// A missing key gives nullopt, so the field keeps what it held. A present key must fit, or the
// answer is refused.
std::optional<std::string> text_at(const Json& object, const char* key, qsizetype longest) {
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    return fitting(*found, longest);
}

// Only a missing key gets the fallback. A present key of the wrong kind or length still refuses,
// because text_at throws.
std::string text_or(const Json& object, const char* key, const std::string& fallback,
                    qsizetype longest) {
    return text_at(object, key, longest).value_or(fallback);
}

// A missing key gives the fallback. A string such as "true" is not a boolean and refuses the
// answer.
bool flag_or(const Json& object, const char* key, bool fallback) {
    const auto found = object.find(key);
    if (found == object.end())
        return fallback;
    if (!found->is_boolean())
        throw Refused{};
    return found->get<bool>();
}

// A missing list counts as empty, so no row changes. Any other kind than an array refuses.
Json list_at(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end())
        return Json::array();
    if (!found->is_array())
        throw Refused{};
    return *found;
}

const Json& object_item(const Json& list, std::size_t index) {
    if (!list[index].is_object())
        throw Refused{};
    return list[index];
}

// Only rows the editor already has are filled. With 5 items and 3 rows, rows 0 to 2 are set and
// the rest is never looked at. With 2 items and 3 rows, row 2 keeps its value.
std::size_t rows_used(const Json& list, const Json& rows) {
    return std::min(list.size(), rows.size());
}

// Unlike the other kinds, a crossword answer without "words" is refused outright.
void expect_crossword(const Json& a, Json& e) {
    if (!a.contains("words"))
        throw Refused{};
    const Json words = list_at(a, "words");
    for (std::size_t i = 0; i < rows_used(words, e["rows"]); ++i) {
        const Json& word = object_item(words, i);
        Json& row = e["rows"][i];
        row["answer"] = shown_line(text_or(word, "answer", "", line));
        row["clue"] = shown_line(text_or(word, "clue", "", line));
        // An orientation other than across or down leaves the row's own. A non-string orientation
        // still refuses through text_at.
        const auto orientation = text_at(word, "orientation", line);
        if (orientation == "across" || orientation == "down")
            row["orientation"] = *orientation;
    }
    // An empty task description leaves the editor's own in place.
    if (const auto task = text_at(a, "task_description", box); task && !task->empty())
        e["task_description"] = shown_plain(*task);
}

void expect_dialog_cards(const Json& a, Json& e) {
    const Json cards = list_at(a, "cards");
    for (std::size_t i = 0; i < rows_used(cards, e["rows"]); ++i) {
        const Json& card = object_item(cards, i);
        // The whole row is replaced: the question goes to the front, the answer to the back.
        e["rows"][i] = {{"front", shown_plain(text_or(card, "question", "", box))},
                        {"back", shown_plain(text_or(card, "answer", "", box))}};
    }
    if (const auto title = text_at(a, "title", line))
        e["title"] = shown_line(*title);
    if (const auto task = text_at(a, "task_description", box))
        e["description"] = shown_plain(*task);
}

void expect_true_false(const Json& a, Json& e) {
    const Json questions = list_at(a, "questions");
    for (std::size_t i = 0; i < rows_used(questions, e["rows"]); ++i) {
        const Json& q = object_item(questions, i);
        // The comparison ignores case, and the value defaults to "true". So "TRUE" gives True,
        // while "yes" gives False.
        const QString answer = QString::fromStdString(text_or(q, "correct_answer", "true", line));
        e["rows"][i] = {
            {"question", shown_plain(text_or(q, "question", "", box))},
            {"answer", answer.toLower() == "true" ? "True" : "False"},
            {"correct_feedback", shown_line(text_or(q, "correct_feedback", "Correct!", line))},
            {"wrong_feedback", shown_line(text_or(q, "wrong_feedback", "Incorrect.", line))}};
    }
}

void expect_drag_words(const Json& a, Json& e) {
    if (const auto text = text_at(a, "text_field", exercise))
        e["text_field"] = shown_plain(*text);
    // Distractors change only when the key is present; an empty list sets zero of them.
    if (a.contains("distractors")) {
        const Json distractors = list_at(a, "distractors");
        Json shown = Json::array();
        // At most the first 20 are taken, and each must be a fitting string. Entries past 20 are
        // not checked.
        for (std::size_t i = 0; i < std::min<std::size_t>(distractors.size(), 20); ++i) {
            shown.push_back(shown_line(fitting(distractors[i], line)));
        }
        e["num_distractors"] = shown.size();
        e["distractors"] = shown;
    }
    if (const auto task = text_at(a, "task_description", box))
        e["task_description"] = shown_plain(*task);
}

// Fields given as (answer key, snapshot key, longest text); a line when that is line.
void expect_texts(const Json& a, Json& e,
                  std::initializer_list<std::tuple<const char*, const char*, qsizetype>> fields) {
    for (const auto& [key, field, longest] : fields)
        if (const auto text = text_at(a, key, longest))
            e[field] = longest == line ? shown_line(*text) : shown_plain(*text);
}

void expect_single_choice(const Json& a, Json& e) {
    const Json questions = list_at(a, "questions");
    for (std::size_t i = 0; i < rows_used(questions, e["rows"]); ++i) {
        const Json& q = object_item(questions, i);
        Json& row = e["rows"][i];
        row["question"] = shown_line(text_or(q, "question", "", line));
        const Json answers = list_at(q, "answers");
        // Answers fill only the answer slots the row already has, in order.
        for (std::size_t j = 0; j < rows_used(answers, row["answers"]); ++j) {
            row["answers"][j] = shown_line(fitting(answers[j], line));
        }
    }
}

void expect_multiple_choice(const Json& a, Json& e) {
    const Json questions = list_at(a, "questions");
    for (std::size_t i = 0; i < rows_used(questions, e["rows"]); ++i) {
        const Json& q = object_item(questions, i);
        Json& row = e["rows"][i];
        row["question"] = shown_plain(text_or(q, "question", "", box));
        row["single_point"] = flag_or(q, "single_point", false);
        row["random_answers"] = flag_or(q, "random_answers", true);
        const Json choices = list_at(q, "choices");
        Json written = Json::array();
        // The number of choices comes from the editor, not the answer. With 4 slots and 2 choices,
        // slots 3 and 4 get the default texts "Choice 3" and "Choice 4".
        for (std::size_t j = 0; j < row["choices"].size(); ++j) {
            if (j >= choices.size()) {
                written.push_back({{"text", "Choice " + std::to_string(j + 1)},
                                   {"correct", false},
                                   {"tip", "Hint"},
                                   {"chosen_feedback", "Message if selected"},
                                   {"not_chosen_feedback", "Message if not selected"}});
                continue;
            }
            const Json& c = object_item(choices, j);
            written.push_back(
                {{"text", shown_line(text_or(c, "text", "", line))},
                 {"correct", flag_or(c, "correct", false)},
                 {"tip", shown_line(text_or(c, "tip", "", line))},
                 {"chosen_feedback", shown_line(text_or(c, "chosen_feedback", "", line))},
                 {"not_chosen_feedback", shown_line(text_or(c, "not_chosen_feedback", "", line))}});
        }
        row["choices"] = written;
    }
}

// Any name not listed falls to the task description and text field pair.
void expect_answer(const QString& kind, const Json& a, Json& e) {
    if (kind == "crossword")
        expect_crossword(a, e);
    else if (kind == "dialog_cards")
        expect_dialog_cards(a, e);
    else if (kind == "true_false")
        expect_true_false(a, e);
    else if (kind == "drag_words")
        expect_drag_words(a, e);
    else if (kind == "fill_blanks")
        expect_texts(a, e,
                     {{"task_description", "task_description", box},
                      {"text_with_blanks", "text_content", exercise}});
    else if (kind == "find_words")
        expect_texts(a, e,
                     {{"task_description", "task_description", line},
                      {"word_list", "word_list", box},
                      {"word_list_header", "word_list_header", line},
                      {"fill_pool", "fill_pool", line}});
    else if (kind == "single_choice_set")
        expect_single_choice(a, e);
    else if (kind == "multiple_choice")
        expect_multiple_choice(a, e);
    else
        expect_texts(a, e,
                     {{"task_description", "task_description", box},
                      {"text_field", "text_field", exercise}});
}

// A field with a length limit keeps only a start of a long text: at least its first character.
void accept_kept_start(const Json& after, Json& expected, const char* field) {
    // The field is a JSON pointer, such as "/word_list_header". If either side lacks it, the
    // expectation stays as worked out.
    const Json::json_pointer pointer(field);
    if (!after.contains(pointer) || !expected.contains(pointer))
        return;
    const std::string& kept = after[pointer].get_ref<const std::string&>();
    const std::string& given = expected[pointer].get_ref<const std::string&>();
    // If the editor kept a non-empty start of the given text, the kept part becomes the
    // expectation. Given "abcdef" and kept "abc", "abc" is expected. An empty kept text is not
    // accepted.
    if (!kept.empty() && given.compare(0, kept.size(), kept) == 0)
        expected[pointer] = kept;
}

// The application and the editors are made on the first input and kept for the run.
void start_answer_road() {
    // Kept static because Qt requires argc and argv to stay valid for the application's whole
    // life.
    static int argc = 1;
    static char name[] = "fuzz_assisted_answers";
    static char* argv[] = {name, nullptr};
    // Set before the application is made, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the run ends with the process, and Qt's caches stay reachable from it.
    static QApplication* app = new QApplication(argc, argv);
    Q_UNUSED(app);
    UserDialogs::begin_test_mode();
}

// Widgets and snapshots share their index with assisted_kinds(), one entry per kind.
struct Editors {
    std::vector<std::unique_ptr<ActivityWidget>> widgets;
    // What each editor held after the last input.
    std::vector<Json> snapshots;
};

Editors& editors() {
    // This runs once, on the first input. Each snapshot is taken right after its editor is made,
    // so the first input of a kind is compared with a fresh editor.
    static Editors* kept = [] {
        start_answer_road();
        auto* made = new Editors;
        for (const AssistedKind& kind : assisted_kinds()) {
            made->widgets.push_back(kind.make(std::make_shared<Morvish>()));
            made->snapshots.push_back(kind.snapshot(*made->widgets.back()));
        }
        return made;
    }();
    return *kept;
}

// Any exception from cleaning or parsing means no answer, which the caller treats as a refusal.
std::optional<Json> parsed_model_text(const std::string& text) {
    try {
        return AnswerCleaner::parse(QString::fromStdString(text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Both sides are printed as indented JSON before the abort, so the fuzzer keeps the input and the
// difference can be read.
[[noreturn]] void report_mismatch(const QString& kind, const Json& actual, const Json& expected) {
    std::fprintf(stderr, "%s editor holds\n%s\nbut the answer said\n%s\n", qPrintable(kind),
                 actual.dump(1).c_str(), expected.dump(1).c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no byte to pick a kind.
    if (size == 0)
        return 0;
    // With nine kinds, a first byte of 20 picks index 2, the third kind.
    const std::size_t k = data[0] % assisted_kinds().size();
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    Editors& kept = editors();
    const AssistedKind& kind = assisted_kinds()[k];
    ActivityWidget& widget = *kept.widgets[k];
    // The raw text goes in as a JSON string; the editor's own road does the cleaning and parsing.
    kind.deliver(widget, Json(text));
    // Deferred deletions posted while the answer was delivered are run before the snapshot is
    // taken.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Boxes gathered during delivery are taken, so the next input does not start with them.
    UserDialogs::take_boxes();
    Json after = kind.snapshot(widget);
    const Json& before = kept.snapshots[k];
    // An unchanged editor always passes, whether the answer was good or refused.
    if (after == before)
        return 0;
    Json expected = before;
    try {
        const std::optional<Json> answer = parsed_model_text(text);
        if (!answer || !answer->is_object())
            throw Refused{};
        expect_answer(kind.name, *answer, expected);
    } catch (const Refused&) {
        // A refused answer must leave the editor as it was, so the change is reported against the
        // state before.
        report_mismatch(kind.name, after, before);
    }
    // This is the only field whose cut-down text is accepted.
    accept_kept_start(after, expected, "/word_list_header");
    if (after != expected)
        report_mismatch(kind.name, after, expected);
    // The snapshot moves on only after a passing check, so the next input of this kind is compared
    // with this state.
    kept.snapshots[k] = std::move(after);
    return 0;
}
