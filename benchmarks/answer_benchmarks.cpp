// Figures for hostile replies and answers, each beside its floor: the bounded JSON parse of texts
// written to cost a parser most, beside a plain parse of an ordinary answer of the same length;
// and the time the window stands still while an editor takes an answer (goal: 200 ms), for the
// long texts a hostile model writes and for the largest answer each editor takes.

#include "AnswerValues.h"
#include "AssistedWidgets.h"
#include "BoundedJson.h"
#include "HostileJson.h"
#include "Spread.h"
#include "StubProxyEntry.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSpinBox>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

using namespace assisted_widgets;

namespace {

constexpr int parse_runs = 5;
constexpr int fill_runs = 3;

double elapsed_ms(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

template <class Work> std::vector<double> runs_ms(int runs, Work work) {
    std::vector<double> figures;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        figures.push_back(elapsed_ms(timer));
    }
    return figures;
}

// The parse of text, the value taken down with it; and a plain parse of an ordinary answer of
// the same length, the floor.
void parse_beside_floor(benchmark::State& state, const std::string& text) {
    const std::string ordinary = hostile_json::ordinary_answer(text.size());
    for (auto _ : state) {
        report(state, "bounded",
               runs_ms(parse_runs,
                       [&] { benchmark::DoNotOptimize(BoundedJson::parse_or_discarded(text)); }),
               "_ms");
        report(state, "floor_plain_ordinary",
               runs_ms(parse_runs, [&] { benchmark::DoNotOptimize(Json::parse(ordinary)); }),
               "_ms");
    }
    state.counters["bytes"] = double(text.size());
}

void parse_empty_questions_300_kb(benchmark::State& state) {
    parse_beside_floor(state, hostile_json::empty_questions(100'000));
}

void parse_distinct_keys_1_mb(benchmark::State& state) {
    parse_beside_floor(state, hostile_json::distinct_keys_of_size(1'000'000));
}

void parse_distinct_keys_7_mib(benchmark::State& state) {
    parse_beside_floor(state, hostile_json::distinct_keys_of_size(std::size_t(7) << 20));
}

void parse_empty_objects_16_mib(benchmark::State& state) {
    parse_beside_floor(state, hostile_json::empty_questions(((std::size_t(16) << 20) - 20) / 3));
}

// Every count of rows at its most: fifty questions of seven choices, fifty cards...
void most_rows(QWidget& editor) {
    for (int pass = 0; pass < 2; ++pass) {
        for (QSpinBox* count : editor.findChildren<QSpinBox*>())
            count->setValue(count->maximum());
        QApplication::processEvents();
    }
}

std::string word(qsizetype length, char letter = 'w') {
    return std::string(std::size_t(length), letter);
}

std::string prose(std::size_t length) {
    std::string text;
    while (text.size() < length)
        text += "The river (*Seine*) flows through Paris. ";
    text.resize(length);
    return text;
}

// count copies of piece, joined by joiner.
QString joined(const QString& piece, int count, const QString& joiner = {}) {
    QStringList copies;
    for (int i = 0; i < count; ++i)
        copies.append(piece);
    return copies.join(joiner);
}

const QString zwj = QStringLiteral("\u200D");

// The kinds of text an answer's fields are written in, each a piece repeated: a word of
// letters; emoji (two UTF-16 units each) as one word and with spaces; emoji joined by
// zero-width joiners into characters of 29 units, and into one character as long as the text;
// letters under 31 combining marks each; and words of scripts laid out each by its own rules and
// fonts. The second piece of each kind makes every field change from one run to the next.
struct TextKind {
    const char* name;
    QString pieces[2];
};

const TextKind text_kinds[] = {
    {"plain", {"w", "v"}},
    {"emoji", {"\U0001F600", "\U0001F603"}},
    {"emoji_spaced", {"\U0001F600 ", "\U0001F603 "}},
    {"emoji_joined", {joined("\U0001F469", 10, zwj), joined("\U0001F468", 10, zwj)}},
    {"emoji_chain", {"\U0001F469\u200D\U0001F4BB\u200D", "\U0001F468\u200D\U0001F373\u200D"}},
    {"combining",
     {"a" + joined("\u0301\u0323\u0308", 10) + "\u0300",
      "e" + joined("\u0300\u0331\u0303", 10) + "\u0302"}},
    {"mixed_scripts",
     {"Paris \u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627 "
      "\u0928\u092E\u0938\u094D\u0924\u0947 \u4F60\u597D \u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35 ",
      "Seine \u05E2\u05D5\u05DC\u05DD \u0633\u0644\u0627\u0645 "
      "\u0927\u0928\u094D\u092F\u0935\u093E\u0926 \u8C22\u8C22 "
      "\u0E02\u0E2D\u0E1A\u0E04\u0E38\u0E13 "}},
};

// A text of exactly units UTF-16 units in kind: its piece repeated while it fits, the rest in
// letters.
std::string text_of_kind(const TextKind& kind, qsizetype units, int variant) {
    const QString& piece = kind.pieces[variant];
    QString text;
    while (text.size() + piece.size() <= units)
        text += piece;
    text += QString(units - text.size(), QLatin1Char(variant == 0 ? 'w' : 'v'));
    return text.toStdString();
}

// An answer of kind's shape: rows rows, every text line, box or exercise as its field is.
Json answer_of_shape(const QString& kind, int rows, const Json& line, const Json& box,
                     const Json& exercise) {
    Json items = Json::array();
    for (int i = 0; i < rows; ++i) {
        if (kind == "crossword")
            items.push_back({{"answer", line}, {"clue", line}});
        else if (kind == "dialog_cards")
            items.push_back({{"question", box}, {"answer", box}});
        else if (kind == "true_false")
            items.push_back(
                {{"question", box}, {"correct_feedback", line}, {"wrong_feedback", line}});
        else if (kind == "single_choice_set")
            items.push_back({{"question", line}, {"answers", Json::array({line, line, line})}});
        else if (kind == "multiple_choice") {
            Json choices = Json::array();
            for (int j = 0; j < 7; ++j)
                choices.push_back({{"text", line},
                                   {"tip", line},
                                   {"chosen_feedback", line},
                                   {"not_chosen_feedback", line}});
            items.push_back({{"question", box}, {"choices", choices}});
        } else
            items.push_back(line);
    }
    return {{"words", items},         {"cards", items},
            {"questions", items},     {"distractors", items},
            {"title", line},          {"task_description", kind == "find_words" ? line : box},
            {"text_field", exercise}, {"text_with_blanks", exercise},
            {"word_list", box},       {"fill_pool", line}};
}

// The largest answer kind takes: fifty rows, every text at its field's bound in text.
Json largest_answer(const QString& kind, const TextKind& text, int variant) {
    return answer_of_shape(kind, 50, text_of_kind(text, AnswerValues::longest_line, variant),
                           text_of_kind(text, AnswerValues::longest_box_text, variant),
                           text_of_kind(text, AnswerValues::longest_exercise_text, variant));
}

// The same answer with one letter in every text: the cost of the rows themselves.
Json one_letter_answer(const QString& kind, int variant) {
    const Json letter = variant == 0 ? "w" : "v";
    return answer_of_shape(kind, 50, letter, letter, letter);
}

// The longest single turn of the window's thread and the whole time from the answer to the
// painted window: the answer is handed in one turn, and the fill goes on in the turns after it.
struct FillFigures {
    double longest_hold_ms = 0;
    double whole_ms = 0;
};

template <class Work> FillFigures fill_figures(ActivityWidget& window, Work work) {
    window.resize(1200, 900);
    window.show();
    QApplication::processEvents();
    FillFigures figures;
    QElapsedTimer whole;
    whole.start();
    const auto hold = [&figures](auto turn) {
        QElapsedTimer timer;
        timer.start();
        turn();
        figures.longest_hold_ms = std::max(figures.longest_hold_ms, elapsed_ms(timer));
    };
    hold(work);
    hold([] { QApplication::processEvents(); });
    hold([&window] { benchmark::DoNotOptimize(window.grab()); });
    figures.whole_ms = elapsed_ms(whole);
    return figures;
}

// Each run's answer changes every field: the editor is given answers in turn. The longest
// single turn of the window's thread and the whole fill, reported as <name>longest_hold_...
void fill_runs_of(benchmark::State& state, const std::string& name, ActivityWidget& editor,
                  const std::vector<Json>& answers) {
    std::vector<double> holds;
    std::vector<double> wholes;
    for (int run = 0; run < fill_runs; ++run) {
        const Json& answer = answers[std::size_t(run) % answers.size()];
        const FillFigures figures =
            fill_figures(editor, [&] { frame_of(editor)._on_questions_generated(answer); });
        holds.push_back(figures.longest_hold_ms);
        wholes.push_back(figures.whole_ms);
    }
    report(state, name + "longest_hold", holds, "_ms");
    report(state, name + "whole_fill", wholes, "_ms");
}

void label_with_last_box(benchmark::State& state) {
    const auto boxes = UserDialogs::take_boxes();
    state.SetLabel(boxes.empty() ? "no box" : boxes.back().text.left(60).toStdString());
}

void fill_editor(benchmark::State& state, const QString& kind, const std::vector<Json>& answers) {
    UserDialogs::begin_test_mode();
    auto editor = assisted_kind_named(kind).make(std::make_shared<Morvish>());
    most_rows(*editor);
    for (auto _ : state) {
        fill_runs_of(state, "", *editor, answers);
        label_with_last_box(state);
    }
    state.counters["goal_hold_ms"] = 200;
}

// Each editor filled with the largest answer in each kind of text, beside the same answer of
// one-letter texts, the floor.
void fill_largest_answer(benchmark::State& state, const QString& kind, const TextKind& text) {
    UserDialogs::begin_test_mode();
    auto editor = assisted_kind_named(kind).make(std::make_shared<Morvish>());
    most_rows(*editor);
    for (auto _ : state) {
        fill_runs_of(state, "", *editor,
                     {largest_answer(kind, text, 0), largest_answer(kind, text, 1)});
        label_with_last_box(state);
        fill_runs_of(state, "floor_", *editor,
                     {one_letter_answer(kind, 0), one_letter_answer(kind, 1)});
        UserDialogs::take_boxes();
    }
    state.counters["goal_hold_ms"] = 200;
    state.counters["goal_whole_ms"] = 2000;
}

void fill_150000_character_word(benchmark::State& state, const char* kind, const char* key) {
    Json answer = {{key, word(150'000)}};
    if (QString(kind) == "dialog_cards")
        answer = {{"cards", Json::array({{{"question", word(150'000)}}})}};
    fill_editor(state, kind, {answer});
}

void fill_4_million_characters(benchmark::State& state, const char* kind, const char* key) {
    fill_editor(state, kind, {Json{{key, prose(4'000'000)}}});
}

// The processor time of the calling thread.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A multiple choice answer as the model's text comes through a whole generation: the processor
// time the window's thread spends on it, from the press to the box.
void multiple_choice_text_answer(benchmark::State& state, std::string answer) {
    UserDialogs::begin_test_mode();
    stub_proxy::install();
    stub_proxy::answer_text(answer);
    const AssistedKind& assisted = assisted_kind_named("multiple_choice");
    auto editor = assisted.make(std::make_shared<Morvish>());
    AssistedFrame& frame = frame_of(*editor);
    QTemporaryDir folder;
    QFile lesson(folder.filePath(QStringLiteral("lesson.txt")));
    if (!lesson.open(QIODevice::WriteOnly) || lesson.write("The Seine flows through Paris.") < 0)
        return state.SkipWithError("cannot write the lesson");
    lesson.close();
    frame.set_lesson_file_path(lesson.fileName());
    editor->show();
    QApplication::processEvents();
    for (auto _ : state) {
        const double start = thread_cpu_ms();
        frame.generate_questions(Json::object());
        while (frame.read_thread || frame.ai_thread || frame.loading_dialog)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.counters["window_thread_cpu_ms"] = thread_cpu_ms() - start;
        state.counters["goal_ms"] = 50;
        const auto boxes = UserDialogs::take_boxes();
        state.SetLabel(boxes.empty() ? "no box" : boxes.back().text.left(70).toStdString());
    }
}

} // namespace

BENCHMARK(parse_empty_questions_300_kb)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(parse_distinct_keys_1_mb)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(parse_distinct_keys_7_mib)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(parse_empty_objects_16_mib)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(multiple_choice_text_answer, empty_questions_300_kb,
                  hostile_json::empty_questions(100'000))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(multiple_choice_text_answer, one_question_of_16_mib,
                  R"({"questions":[{"question":")" + word((qsizetype(16) << 20) - 1024) + "\"}]}")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fill_150000_character_word, drag_words, "drag_words", "text_field")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fill_150000_character_word, dialog_cards, "dialog_cards", "")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fill_4_million_characters, drag_words, "drag_words", "text_field")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fill_4_million_characters, fill_blanks, "fill_blanks", "text_with_blanks")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

namespace {

// One figure for each editor, in the order of the main window.
[[maybe_unused]] const bool largest_answers_registered = [] {
    for (const AssistedKind& kind : assisted_kinds())
        for (const TextKind& text : text_kinds)
            benchmark::RegisterBenchmark(
                ("fill_largest_answer/" + kind.name + "/" + text.name).toStdString().c_str(),
                fill_largest_answer, kind.name, text)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
