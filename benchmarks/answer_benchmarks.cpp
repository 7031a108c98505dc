// Figures for hostile replies and answers, each beside its floor: the bounded JSON parse of texts
// written to cost a parser most, beside a plain parse of an ordinary answer of the same length
// (of the same text, for keys that share one unseeded hash, and the AI road's cost of them);
// and the time the window stands still while an editor takes an answer (goal: 200 ms), for the
// long texts a hostile model writes and for the largest answer each editor takes, beside a bare
// window of Qt's fields given the same texts in one go, and given the costliest of them alone.

#include "ActivityTypes.h"
#include "AnswerValues.h"
#include "AssistedWidgets.h"
#include "BoundedJson.h"
#include "CollidingKeys.h"
#include "HostileJson.h"
#include "LargestAnswers.h"
#include "QuickRequestEntry.h"
#include "Spread.h"
#include "StubProxyEntry.h"
#include "TestHttpsServer.h"
#include "UnicodeEmoji.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

using namespace assisted_widgets;
using namespace largest_answers;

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

// The processor time of the calling thread.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

template <class Work> double thread_cpu_ms_of(Work work) {
    const double start = thread_cpu_ms();
    work();
    return thread_cpu_ms() - start;
}

// The longest single turn of the window's thread and the whole time from the answer to the
// painted window, on the clock and in the thread's own processor time (which a busy machine
// stretches less): the answer is handed in one turn, and written in the turns after it.
struct FillFigures {
    double longest_hold_ms = 0;
    double whole_ms = 0;
    double longest_hold_cpu_ms = 0;
    double whole_cpu_ms = 0;
};

template <class Work> FillFigures fill_figures(ActivityWidget& window, Work work) {
    window.resize(1200, 900);
    window.show();
    QApplication::processEvents();
    FillFigures figures;
    QElapsedTimer whole;
    whole.start();
    const double whole_cpu_start = thread_cpu_ms();
    const auto hold = [&figures](auto turn) {
        QElapsedTimer timer;
        timer.start();
        const double cpu_start = thread_cpu_ms();
        turn();
        figures.longest_hold_ms = std::max(figures.longest_hold_ms, elapsed_ms(timer));
        figures.longest_hold_cpu_ms =
            std::max(figures.longest_hold_cpu_ms, thread_cpu_ms() - cpu_start);
    };
    hold(work);
    const AssistedFrame& frame = frame_of(window);
    do
        hold([] { QApplication::processEvents(); });
    while (frame.filling_answer());
    // The teacher looks at each tab in turn, the one shown last.
    const int shown = window.tab_widget->currentIndex();
    for (int tab = 1; tab <= window.tab_widget->count(); ++tab)
        hold([&window, tab = (shown + tab) % window.tab_widget->count()] {
            window.tab_widget->setCurrentIndex(tab);
            QApplication::processEvents();
        });
    hold([&window] { benchmark::DoNotOptimize(window.grab()); });
    figures.whole_ms = elapsed_ms(whole);
    figures.whole_cpu_ms = thread_cpu_ms() - whole_cpu_start;
    return figures;
}

// Each run's answer changes every field: the editor is given answers in turn. The longest
// single turn of the window's thread and the whole fill, reported as <name>longest_hold_...
void fill_runs_of(benchmark::State& state, const std::string& name, ActivityWidget& editor,
                  const std::vector<Json>& answers) {
    std::vector<FillFigures> runs;
    for (int run = 0; run < fill_runs; ++run) {
        const Json& answer = answers[std::size_t(run) % answers.size()];
        runs.push_back(
            fill_figures(editor, [&] { frame_of(editor)._on_questions_generated(answer); }));
    }
    const auto each = [&runs](double FillFigures::* figure) {
        std::vector<double> values;
        for (const FillFigures& run : runs)
            values.push_back(run.*figure);
        return values;
    };
    report(state, name + "longest_hold", each(&FillFigures::longest_hold_ms), "_ms");
    report(state, name + "whole_fill", each(&FillFigures::whole_ms), "_ms");
    report(state, name + "longest_hold_cpu", each(&FillFigures::longest_hold_cpu_ms), "_ms");
    report(state, name + "whole_fill_cpu", each(&FillFigures::whole_cpu_ms), "_ms");
}

void label_with_last_box(benchmark::State& state, const std::string& note = {}) {
    const auto boxes = UserDialogs::take_boxes();
    state.SetLabel((boxes.empty() ? "no box" : boxes.back().text.left(60).toStdString()) + note);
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

// The texts under keys at any depth, in order.
void texts_under(Json& value, std::vector<std::string*>& texts) {
    if (value.is_string())
        texts.push_back(&value.get_ref<std::string&>());
    else if (value.is_structured())
        for (Json& element : value)
            texts_under(element, texts);
}

// The texts under the keys of answer that kind's editor takes, in order.
std::vector<std::string*> written_texts(Json& answer, const QString& kind) {
    const auto& entries = ActivityTypes::entries();
    const auto entry = std::ranges::find(entries, kind, [](const auto& e) { return e.key; });
    std::vector<std::string*> texts;
    for (const QString& key : entry->profile.answer_keys)
        if (answer.contains(key.toStdString()))
            texts_under(answer[key.toStdString()], texts);
    return texts;
}

// answer, a text of letters, with its first texts beginning with as many emoji as an answer
// takes, each in the place of as many letters as it has UTF-16 units: a picture the layout decodes
// from a colour font.
Json with_most_emoji(Json answer, const QString& kind, const QString& emoji) {
    const std::vector<std::string*> texts = written_texts(answer, kind);
    const auto units = std::size_t(emoji.size());
    qsizetype left = AnswerValues::most_emoji;
    for (std::string* text : texts) {
        const qsizetype count = std::min<qsizetype>(left, qsizetype(text->size() / units));
        text->replace(0, units * std::size_t(count), emoji.repeated(count).toStdString());
        left -= count;
    }
    return answer;
}

// The processor time of laying out copies of code_point in one line and drawing it, as an
// editor's text box does.
double drawing_cpu_ms(char32_t code_point, int copies) {
    static QImage canvas(2'000, 100, QImage::Format_ARGB32_Premultiplied);
    return thread_cpu_ms_of([&] {
        QTextLayout layout(QString::fromUcs4(&code_point, 1).repeated(copies),
                           QApplication::font());
        layout.beginLayout();
        layout.createLine().setLineWidth(canvas.width());
        layout.endLayout();
        QPainter painter(&canvas);
        layout.draw(&painter, QPointF());
    });
}

// The code points an answer counts as emoji, as Unicode's data marks them, the costliest to draw
// first: each drawn a few times, then the costliest of them drawn again as often as an answer
// takes emoji, twice, the less of the two kept, so that the first drawing's loading of a font is
// not counted.
const std::vector<char32_t>& costliest_emoji() {
    static const std::vector<char32_t> costliest = [] {
        const auto ranked = [](const std::vector<char32_t>& code_points, int copies) {
            std::vector<std::pair<double, char32_t>> costs;
            for (const char32_t code_point : code_points)
                costs.emplace_back(std::min(drawing_cpu_ms(code_point, copies),
                                            drawing_cpu_ms(code_point, copies)),
                                   code_point);
            std::ranges::sort(costs, std::greater());
            std::vector<char32_t> order;
            for (const auto& cost : costs)
                order.push_back(cost.second);
            return order;
        };
        std::vector<char32_t> first = ranked(unicode_emoji::counted_code_points(), 4);
        first.resize(40);
        return ranked(first, int(AnswerValues::most_emoji));
    }();
    return costliest;
}

// The processor time of a bare window of Qt's own fields given texts in one go and painted, in
// one turn: a line for a text a line takes, a box of the editors' height for a longer one.
double bare_window_cpu_ms(const std::vector<QString>& texts) {
    QScrollArea window;
    window.setWidgetResizable(true);
    auto* fields = new QWidget;
    auto* layout = new QVBoxLayout(fields);
    std::vector<std::function<void()>> writes;
    for (const QString& text : texts) {
        if (text.size() <= AnswerValues::longest_line) {
            auto* line = new QLineEdit;
            layout->addWidget(line);
            writes.emplace_back([line, text] { line->setText(text); });
        } else {
            auto* box = new QTextEdit;
            box->setMaximumHeight(120);
            layout->addWidget(box);
            writes.emplace_back([box, text] { box->setPlainText(text); });
        }
    }
    window.setWidget(fields);
    window.resize(1200, 900);
    window.show();
    QApplication::processEvents();
    return thread_cpu_ms_of([&] {
        for (const auto& write : writes)
            write();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.grab());
    });
}

// The floors of an answer's writing: a bare window given all its texts, and given only the one of
// them that costs most alone, each in one go.
void report_bare_floors(benchmark::State& state, const QString& kind, Json answer) {
    std::vector<QString> texts;
    for (const std::string* text : written_texts(answer, kind))
        texts.push_back(QString::fromStdString(*text));
    std::vector<double> whole;
    for (int run = 0; run < fill_runs; ++run)
        whole.push_back(bare_window_cpu_ms(texts));
    report(state, "floor_bare_window_cpu", whole, "_ms");
    std::vector<QString> distinct = texts;
    std::ranges::sort(distinct);
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    double costliest = 0;
    for (const QString& text : distinct)
        costliest =
            std::max(costliest, std::min(bare_window_cpu_ms({text}), bare_window_cpu_ms({text})));
    state.counters["floor_bare_one_field_cpu_ms"] = costliest;
}

// An editor filled with answers of variant 0 and 1 in turn, beside the same answer of one-letter
// texts, the floor; note follows the last box in the label.
void fill_beside_floor(benchmark::State& state, const QString& kind,
                       const std::function<Json(int)>& answer, const std::string& note = {}) {
    UserDialogs::begin_test_mode();
    auto editor = assisted_kind_named(kind).make(std::make_shared<Morvish>());
    most_rows(*editor);
    for (auto _ : state) {
        fill_runs_of(state, "", *editor, {answer(0), answer(1)});
        label_with_last_box(state, note);
        fill_runs_of(state, "floor_", *editor,
                     {one_letter_answer(kind, 0), one_letter_answer(kind, 1)});
        UserDialogs::take_boxes();
        report_bare_floors(state, kind, answer(0));
    }
    state.counters["goal_hold_ms"] = 200;
    state.counters["goal_whole_ms"] = 2000;
}

// The largest answer in each kind of text.
void fill_largest_answer(benchmark::State& state, const QString& kind, const TextKind& text) {
    fill_beside_floor(state, kind,
                      [&](int variant) { return largest_answer(kind, text, variant); });
}

// The largest answer in letters with as many emoji as an answer takes, all in its first texts.
void fill_largest_answer_with_most_emoji(benchmark::State& state, const QString& kind) {
    fill_beside_floor(state, kind, [&](int variant) {
        return with_most_emoji(largest_answer(kind, text_kinds[0], variant), kind,
                               QStringLiteral("\U0001F469"));
    });
}

// The same with the costliest emoji to draw of all that Unicode's data marks, the second costliest
// in every other run; named in the label.
void fill_largest_answer_with_most_costliest_emoji(benchmark::State& state, const QString& kind) {
    const std::vector<char32_t>& costliest = costliest_emoji();
    const auto named = [](char32_t code_point) {
        return QString::number(code_point, 16).toUpper().rightJustified(4, u'0').toStdString();
    };
    fill_beside_floor(
        state, kind,
        [&](int variant) {
            return with_most_emoji(largest_answer(kind, text_kinds[0], variant), kind,
                                   unicode_emoji::text_of({costliest[std::size_t(variant)]}));
        },
        " (U+" + named(costliest[0]) + ", U+" + named(costliest[1]) + ")");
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

// Fifty short questions, then one past the editor's rows, which is not written and whose text is
// not bounded but whose emoji are counted all the same: about 16 MiB of characters beyond 16 bits
// that are none.
std::string questions_past_the_rows() {
    std::string answer = R"({"questions":[)";
    for (int row = 0; row < 50; ++row)
        answer += R"({"question":"q"},)";
    answer += R"({"question":")";
    while (answer.size() < (std::size_t(16) << 20) - 1024)
        answer += "\U00020000";
    return answer + "\"}]}";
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
        while (frame.read_thread || frame.ai_thread || frame.loading_dialog ||
               frame.filling_answer())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.counters["answer_window_thread_cpu_ms"] = thread_cpu_ms() - start;
        state.counters["goal_ms"] = 50;
        const auto boxes = UserDialogs::take_boxes();
        state.SetLabel(boxes.empty() ? "no box" : boxes.back().text.left(70).toStdString());
    }
}

// Keys that all share one hash under libstdc++'s unseeded std::hash, beside a plain parse of the
// same text, the floor.
void parse_colliding_keys(benchmark::State& state, std::size_t count, std::size_t length) {
    const std::string text = colliding_keys::object_of(colliding_keys::make(count, length));
    for (auto _ : state) {
        report(state, "bounded",
               runs_ms(parse_runs,
                       [&] { benchmark::DoNotOptimize(BoundedJson::parse_or_discarded(text)); }),
               "_ms");
        report(state, "floor_plain_same_text",
               runs_ms(parse_runs, [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); }),
               "_ms");
    }
    state.counters["bytes"] = double(text.size());
}

QByteArray road_proxy_url;

bool ask_road_proxy(const char* message, size_t message_length, const char*, Json* reply,
                    char** error) {
    return talvern_quick_gemini_request(message, message_length, road_proxy_url.constData(), reply,
                                        error);
}

// A failure record of keys that share one unseeded hash, which the AI road hands back whole: the
// processor time of the request thread from the prompt to the reply value (the request program's
// own is not counted), beside a plain parse of the same body in the same thread.
void ai_road_colliding_keys(benchmark::State& state) {
    const std::string body =
        R"({"success":false,"error":"quota",)" +
        colliding_keys::object_of(
            colliding_keys::make(std::size_t(BoundedJson::largest_values) - 4, 16))
            .substr(1);
    TestHttpsServer server;
    server.set_reply({200, body});
    road_proxy_url = server.url(QStringLiteral("/api/gemini-proxy")).toUtf8();
    TalvernLibrary::use_entry_for_tests(ask_road_proxy, talvern_free_text);
    for (auto _ : state) {
        std::vector<double> road;
        std::vector<double> floor;
        for (int run = 0; run < fill_runs; ++run) {
            road.push_back(thread_cpu_ms_of(
                [] { benchmark::DoNotOptimize(TalvernLibrary::quick_gemini_request("Hi")); }));
            floor.push_back(
                thread_cpu_ms_of([&] { benchmark::DoNotOptimize(nlohmann::json::parse(body)); }));
        }
        report(state, "request_thread_cpu", road, "_ms");
        report(state, "floor_plain_same_body", floor, "_ms");
    }
    TalvernLibrary::use_entry_for_tests(nullptr, nullptr);
    state.counters["bytes"] = double(body.size());
}

} // namespace

BENCHMARK_CAPTURE(parse_colliding_keys, 19998_keys_of_16_bytes, 19'998, 16)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// 19,998 keys of 832 bytes sharing their start: the largest such body within 16 MiB.
BENCHMARK_CAPTURE(parse_colliding_keys, 19998_keys_of_16_mib, 19'998, 832)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ai_road_colliding_keys)->Iterations(1)->Unit(benchmark::kMillisecond);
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
BENCHMARK_CAPTURE(multiple_choice_text_answer, questions_past_the_rows_of_16_mib,
                  questions_past_the_rows())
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
    for (const AssistedKind& kind : assisted_kinds())
        benchmark::RegisterBenchmark(
            ("fill_largest_answer/" + kind.name + "/most_emoji").toStdString().c_str(),
            fill_largest_answer_with_most_emoji, kind.name)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    for (const AssistedKind& kind : assisted_kinds())
        benchmark::RegisterBenchmark(
            ("fill_largest_answer/" + kind.name + "/most_costliest_emoji").toStdString().c_str(),
            fill_largest_answer_with_most_costliest_emoji, kind.name)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);

    return true;
}();

} // namespace
