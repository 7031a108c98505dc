// Figures for the heavy steps of one generation: building a prompt from a large lesson, cleaning
// and parsing a long answer, and packing a large record.

#include "AnswerCleaner.h"
#include "H5PExporter.h"
#include "PromptValues.h"
#include "QuestionGenerator.h"
#include "TalvernLibrary.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// lesson_text appends whole 55-character sentences until the size reaches this count of QString
// characters, so the lesson ends at 3,724 sentences, 204,820 characters.
constexpr int lesson_bytes = 200 * 1024;
constexpr int answer_items = 100;
constexpr int record_items = 200;

QString lesson_text() {
    const QString sentence =
        QStringLiteral("The water cycle moves water between sea, air and land. ");
    QString lesson;
    while (lesson.size() < lesson_bytes)
        lesson += sentence;
    return lesson;
}

// Odd items are placed down and even ones across, and the four-space-indented JSON is wrapped in a
// json code fence, so the parse step has a fence to strip.
QString crossword_answer() {
    Json words = Json::array();
    for (int i = 0; i < answer_items; ++i)
        words.push_back({{"answer", "word" + std::to_string(i)},
                         {"clue", "A clue about word number " + std::to_string(i)},
                         {"orientation", i % 2 ? "down" : "across"}});
    const Json answer = {{"task_description", "Solve the crossword puzzle"}, {"words", words}};
    return QStringLiteral("```json\n%1\n```").arg(QString::fromStdString(answer.dump(4)));
}

// The answers and task description carry accented letters, so packing works on non-ASCII text
// across all 200 words.
Json crossword_record() {
    Json words = Json::array();
    for (int i = 0; i < record_items; ++i)
        words.push_back({{"answer", "réponse" + std::to_string(i)},
                         {"clue", "Un indice pour le mot numéro " + std::to_string(i)},
                         {"orientation", "across"},
                         {"fixWord", false}});
    return {{"words", words}, {"taskDescription", "Résolvez la grille"}};
}

// Answers in talvern's place with a fixed reply, so only this library's work is measured.
Json stub_reply;

// Ignores its inputs and always succeeds with a copy of stub_reply, so each generation pays no
// network or model time.
bool stub_request(const char*, size_t, const char*, Json* reply, char** error) {
    *error = nullptr;
    *reply = stub_reply;
    return true;
}

void stub_free(char* text) {
    std::free(text);
}

// The prompt values are built once outside the loop, so only prompt building is timed; bytes
// processed count the lesson's characters per round.
void build_prompt(benchmark::State& state, const char* name) {
    const std::map<QString, QString> values = benchmark_prompt_values(lesson_text());
    for (auto _ : state)
        benchmark::DoNotOptimize(QuestionGenerator::build_prompt(name, values));
    state.SetBytesProcessed(state.iterations() * lesson_bytes);
}

void clean_and_parse_answer(benchmark::State& state) {
    const QString answer = crossword_answer();
    for (auto _ : state)
        benchmark::DoNotOptimize(AnswerCleaner::parse(answer));
}

void generate_crossword(benchmark::State& state) {
    // The fenced answer is stored as a JSON string, not as a parsed object, and is set before the
    // stub is installed, so the first request already sees it.
    stub_reply = crossword_answer().toStdString();
    TalvernLibrary::use_entry_for_tests(stub_request, stub_free);
    const QString lesson = lesson_text();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            QuestionGenerator::generate_crossword_questions(lesson, "", 10, "French", ""));
    // Hands the entry nulls once the loop ends, after every timed round.
    TalvernLibrary::use_entry_for_tests(nullptr, nullptr);
}

// The package's writing alone: no crossword player lays out 200 words, so the crossword's own
// export would refuse the record.
void export_package(benchmark::State& state) {
    const Json record = crossword_record();
    const QString template_path = H5PExporter::template_path("crossword");
    // The package is rewritten to the same output path each round, and QTemporaryDir deletes the
    // folder when the function returns.
    QTemporaryDir folder;
    const QString output = folder.filePath("benchmark.h5p");
    for (auto _ : state)
        if (!H5PExporter::_export_h5p(record, template_path, output))
            state.SkipWithError("the export failed");
}

} // namespace

// Each capture passes one prompt name as the extra argument, giving one figure per editor kind.
BENCHMARK_CAPTURE(build_prompt, crossword, "crossword");
BENCHMARK_CAPTURE(build_prompt, dialog_cards, "dialog_cards");
BENCHMARK_CAPTURE(build_prompt, true_false, "true_false");
BENCHMARK_CAPTURE(build_prompt, drag_words, "drag_words");
BENCHMARK_CAPTURE(build_prompt, fill_blanks, "fill_blanks");
BENCHMARK_CAPTURE(build_prompt, find_words, "find_words");
BENCHMARK_CAPTURE(build_prompt, single_choice_set, "single_choice_set");
BENCHMARK_CAPTURE(build_prompt, multiple_choice, "multiple_choice");
BENCHMARK_CAPTURE(build_prompt, mark_words, "mark_words");
BENCHMARK(clean_and_parse_answer);
BENCHMARK(generate_crossword);
BENCHMARK(export_package);

int main(int argc, char** argv) {
    // The editor figures build widgets; they need no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // QApplication is built before the benchmarks are parsed and run, since the editor figures
    // need it while they build widgets.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
