// Figures for building the editors, each beside its floor: the nine editors beside the start of a
// program showing a bare dialog (goal: at most 1.5 times), and a multiple choice set of 50 panels
// of 7 choices read back beside a plain copy of the record it gives with the settings stores its
// read back opens.

#include "CrosswordWidget.h"
#include "DialogCardsWidget.h"
#include "DragWordsWidget.h"
#include "FillBlanksWidget.h"
#include "FindWordsWidget.h"
#include "MarkWordsWidget.h"
#include "Morvish.h"
#include "MultipleChoiceWidget.h"
#include "SingleChoiceSetWidget.h"
#include "TrueFalseWidget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr double editors_goal_ratio = 1.5;
constexpr int large_set_panels = 50;
constexpr int large_set_choices = 7;

using MakeEditor = std::unique_ptr<ActivityWidget> (*)();

template <class Editor> std::unique_ptr<ActivityWidget> make_benchmark_editor() {
    return std::make_unique<Editor>();
}

const std::pair<const char*, MakeEditor> benchmark_editors[] = {
    {"crossword", make_benchmark_editor<CrosswordWidget>},
    {"dialog_cards", make_benchmark_editor<DialogCardsWidget>},
    {"true_false", make_benchmark_editor<TrueFalseWidget>},
    {"drag_words", make_benchmark_editor<DragWordsWidget>},
    {"fill_blanks", make_benchmark_editor<FillBlanksWidget>},
    {"find_words", make_benchmark_editor<FindWordsWidget>},
    {"single_choice_set", make_benchmark_editor<SingleChoiceSetWidget>},
    {"multiple_choice", make_benchmark_editor<MultipleChoiceWidget>},
    {"mark_words", make_benchmark_editor<MarkWordsWidget>},
};

double elapsed_ms(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// The start of a Qt program showing an empty dialog, from launch until it has quit once the
// dialog was up; negative when it could not run.
double bare_dialog_start_ms() {
    QProcess bare_dialog;
    QElapsedTimer timer;
    timer.start();
    bare_dialog.start(QCoreApplication::applicationDirPath() + "/quorvane-bare-dialog", {});
    if (!bare_dialog.waitForFinished(30000) || bare_dialog.exitCode() != 0)
        return -1;
    return elapsed_ms(timer);
}

double nine_editors_ms(benchmark::State* state = nullptr, const char* prefix = nullptr) {
    double total = 0;
    for (const auto& [kind, make] : benchmark_editors) {
        QElapsedTimer timer;
        timer.start();
        const auto editor = make();
        const double ms = elapsed_ms(timer); // building only, not taking it down
        total += ms;
        if (state)
            state->counters[std::string(prefix) + kind + "_ms"] = ms;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return total;
}

// Each editor's first record in the process, where its player texts are parsed.
double nine_first_read_backs_ms() {
    std::vector<std::unique_ptr<ActivityWidget>> editors;
    for (const auto& entry : benchmark_editors)
        editors.push_back(entry.second());
    QElapsedTimer timer;
    timer.start();
    for (const auto& editor : editors)
        benchmark::DoNotOptimize(editor->get_activity_data());
    return elapsed_ms(timer);
}

void report_ratio(benchmark::State& state, double dialog_ms, double editors_ms) {
    if (dialog_ms <= 0)
        state.SkipWithError("quorvane-bare-dialog did not run");
    state.counters["dialog_ms"] = dialog_ms;
    state.counters["nine_editors_ms"] = editors_ms;
    state.counters["ratio"] = editors_ms / dialog_ms;
    state.counters["goal_ratio"] = editors_goal_ratio;
}

// The first build of each editor in the process, beside a bare dialog's start: run once, before
// the later builds warm anything up.
void editors_first_build(benchmark::State& state) {
    for (auto _ : state) {
        const double dialog = bare_dialog_start_ms();
        const double editors = nine_editors_ms(&state, "first_");
        state.counters["nine_first_read_backs_ms"] = nine_first_read_backs_ms();
        state.SetIterationTime((dialog + editors) / 1e3);
        report_ratio(state, dialog, editors);
    }
}

// Later builds, each round beside a bare dialog's start of its own.
void editors_later_build(benchmark::State& state) {
    double dialogs = 0;
    double editors = 0;
    for (auto _ : state) {
        dialogs += bare_dialog_start_ms();
        editors += nine_editors_ms();
    }
    report_ratio(state, dialogs / double(state.iterations()), editors / double(state.iterations()));
}

void build_editor(benchmark::State& state, MakeEditor make) {
    for (auto _ : state) {
        auto editor = make();
        state.PauseTiming();
        editor.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

std::unique_ptr<MultipleChoiceWidget> large_multiple_choice_set() {
    auto set = std::make_unique<MultipleChoiceWidget>();
    set->num_questions->setValue(large_set_panels);
    for (const MultipleChoiceQuestionRow& row : set->question_widgets)
        row.widget->num_choices_spinbox->setValue(large_set_choices);
    return set;
}

// The same widgets as the large set, bare: no layout, texts, records or tables. Only their
// making is timed, as for the set.
double large_set_widgets_alone_ms() {
    QElapsedTimer timer;
    timer.start();
    auto set = std::make_unique<QFrame>();
    for (int panel = 0; panel < large_set_panels; ++panel) {
        auto* frame = new QFrame(set.get());
        new QTextEdit(frame);
        new QSpinBox(frame);
        new QCheckBox(frame);
        new QCheckBox(frame);
        for (int choice = 0; choice < large_set_choices; ++choice) {
            auto* row = new QFrame(frame);
            for (int field = 0; field < 4; ++field)
                new QLineEdit(row);
            new QCheckBox(row);
        }
    }
    return elapsed_ms(timer);
}

// Floor: creating the same widgets alone.
void multiple_choice_set_build(benchmark::State& state) {
    double build = 0;
    double floor = 0;
    for (auto _ : state) {
        floor += large_set_widgets_alone_ms();
        QElapsedTimer timer;
        timer.start();
        auto set = large_multiple_choice_set();
        build += elapsed_ms(timer);
        state.PauseTiming();
        set.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    const auto rounds = double(state.iterations());
    state.counters["build_ms"] = build / rounds;
    state.counters["widgets_floor_ms"] = floor / rounds;
    state.counters["ratio"] = build / floor;
}

// What any read back of the set has to do at least: copy a record of the same size, and open a
// settings store and read the output language once for the set and once for each question, as
// the read back is asked to.
void large_set_read_back_floor(const Json& sample) {
    for (int store = 0; store <= large_set_panels; ++store)
        benchmark::DoNotOptimize(Morvish().get_language());
    benchmark::DoNotOptimize(Json(sample));
}

void multiple_choice_set_read_back(benchmark::State& state) {
    const auto set = large_multiple_choice_set();
    const Json sample = set->get_activity_data();
    QElapsedTimer floor_timer;
    floor_timer.start();
    for (int i = 0; i < 100; ++i)
        large_set_read_back_floor(sample);
    const double floor_us = double(floor_timer.nsecsElapsed()) / 1e3 / 100;

    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(set->get_activity_data());
    const double read_us = double(timer.nsecsElapsed()) / 1e3 / double(state.iterations());
    state.counters["read_back_us"] = read_us;
    state.counters["floor_us"] = floor_us;
    state.counters["ratio"] = read_us / floor_us;
}

[[maybe_unused]] const bool editor_benchmarks_registered = [] {
    benchmark::RegisterBenchmark("editors_first_build", editors_first_build)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("editors_later_build", editors_later_build)
        ->Unit(benchmark::kMillisecond);
    for (const auto& [kind, make] : benchmark_editors)
        benchmark::RegisterBenchmark((std::string("build_editor/") + kind).c_str(), build_editor,
                                     make)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("multiple_choice_set_50x7_build", multiple_choice_set_build)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("multiple_choice_set_50x7_read_back",
                                 multiple_choice_set_read_back)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
