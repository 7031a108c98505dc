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
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

// How long the window's thread is busy with work and then with catching up: laying out and
// painting the shown window.
template <class Work> double stall_ms(QWidget& window, Work work) {
    window.resize(1200, 900);
    window.show();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    work();
    QApplication::processEvents();
    benchmark::DoNotOptimize(window.grab());
    return elapsed_ms(timer);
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

// The largest answer kind takes: rows rows, every text at its field's bound and one word of
// letter.
Json largest_answer(const QString& kind, int rows, char letter) {
    const Json line = word(AnswerValues::longest_line, letter);
    const Json box = word(AnswerValues::longest_box_text, letter);
    const Json exercise = word(AnswerValues::longest_exercise_text, letter);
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

// Each run's answer changes every field: the editor is given answers in turn.
void fill_editor(benchmark::State& state, const QString& kind, const std::vector<Json>& answers) {
    UserDialogs::begin_test_mode();
    const AssistedKind& assisted = assisted_kind_named(kind);
    auto editor = assisted.make(std::make_shared<Morvish>());
    most_rows(*editor);
    for (auto _ : state) {
        std::vector<double> stalls;
        for (int run = 0; run < fill_runs; ++run) {
            const Json& answer = answers[std::size_t(run) % answers.size()];
            stalls.push_back(stall_ms(*editor, [&] { assisted.deliver(*editor, answer); }));
        }
        report(state, "window_stall", stalls, "_ms");
        state.counters["goal_ms"] = 200;
        const auto boxes = UserDialogs::take_boxes();
        state.SetLabel(boxes.empty() ? "no box" : boxes.back().text.left(60).toStdString());
    }
}

void fill_largest_answer(benchmark::State& state, const QString& kind) {
    fill_editor(state, kind, {largest_answer(kind, 50, 'w'), largest_answer(kind, 50, 'v')});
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
// time the window's thread spends on it, from its arrival to the box. The busy box's bar goes on
// moving for as long as the request thread works, whatever the answer: the window's thread waits
// for the request's end before the answer is let in, so that none of that is counted.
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
        frame.generate_questions(Json::object());
        while (!frame.ai_thread && frame.loading_dialog)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (frame.ai_thread)
            frame.ai_thread->wait();
        const double start = thread_cpu_ms();
        while (frame.read_thread || frame.ai_thread || frame.loading_dialog)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.counters["answer_window_thread_cpu_ms"] = thread_cpu_ms() - start;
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
        benchmark::RegisterBenchmark(("fill_largest_answer/" + kind.name).toStdString().c_str(),
                                     fill_largest_answer, kind.name)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
