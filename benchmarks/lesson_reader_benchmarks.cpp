// Figures for reading lesson files as the program reads them, a document in the lesson reader
// program, each printed beside its floor in the same run:
// - a 200-page PDF against pdftotext writing the same file's text to a pipe, both timed as whole
//   processes, several times and interleaved: the minimum, median and maximum of each side and of
//   their ratio (goal: at most 1.2 times); the same for PDFs of 2,000, 10,000 and 40,000 one-word
//   pages, of which those past the PDF reader's page bound are refused at once;
// - a .docx of the same text against unzip piped into xmllint (goal: at most 1.5 times);
// - a .txt just under the lesson text bound against the 100 ms it must stay well under;
// - hostile documents at their full size, each read once: processor time (this process and the
//   reader's together), wall clock, how far this process grew and what the reading said, beside
//   pdftotext or unzip and xmllint on the same file, cut off after a minute.
// The lessons are made here.

#include "HostileLessons.h"
#include "LessonFileReader.h"
#include "LessonFiles.h"
#include "LessonTextLimit.h"
#include "ProcessMemory.h"
#include "Spread.h"
#include "ZipArchive.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace lesson_files;

constexpr int lesson_pages = 200;
constexpr int lines_per_page = 45;
constexpr int line_width = 80;
// Accepted, but only just: a thousand characters under the bound.
constexpr qsizetype text_lesson_characters = LessonTextLimit::max_characters - 1000;
// Runs of each side of an interleaved figure.
constexpr int interleaved_runs = 11;
// A floor still running after this long is cut off, and its figure says so.
constexpr int floor_cutoff_seconds = 60;

QByteArray escaped_xml(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

void write_docx_lesson(const QString& path) {
    QByteArray body;
    for (int line = 0; line < lesson_pages * lines_per_page; ++line)
        body += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:rPr><w:lang "
                "w:val=\"en-GB\"/></w:rPr><w:t>" +
                escaped_xml(lesson_line(line, line_width)) + "</w:t></w:r></w:p>";
    const QByteArray document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
        body + "</w:body></w:document>";
    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override "
        "PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    write_file(path,
               ZipArchive::write({{"[Content_Types].xml", types}, {"word/document.xml", document}},
                                 QDateTime::currentDateTime()));
}

// Lines with CR LF ends, which the reader turns into one LF each, and accented letters, filled up
// to exactly text_lesson_characters characters as read.
void write_text_lesson(const QString& path) {
    QString text;
    qsizetype read_characters = 0;
    for (int line = 0;; ++line) {
        const QString next = lesson_line(line, line_width) + QStringLiteral(" \u00e9t\u00e9");
        if (read_characters + next.size() + 1 > text_lesson_characters)
            break;
        text += next + QStringLiteral("\r\n");
        read_characters += next.size() + 1;
    }
    text += QString(text_lesson_characters - read_characters, u'x');
    write_file(path, text.toUtf8());
}

void write_one_word_pages(const QString& path, int pages) {
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.setFont(QFont("DejaVu Sans", 9));
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.drawText(0, writer.height() / 2, "word" + QString::number(page));
    }
}

struct Lessons {
    QTemporaryDir dir;
    QString pdf = dir.filePath("lesson.pdf");
    QString docx = dir.filePath("lesson.docx");
    QString txt = dir.filePath("lesson.txt");
    Lessons() {
        write_pdf_lesson(pdf, lesson_pages, lines_per_page, line_width);
        write_docx_lesson(docx);
        write_text_lesson(txt);
    }
};

Lessons& lessons() {
    static Lessons made;
    return made;
}

// A PDF of that many one-word pages, made on first use.
QString one_word_pages_lesson(int pages) {
    static std::map<int, QString> made;
    if (!made.count(pages)) {
        made[pages] = lessons().dir.filePath(QString("pages-%1.pdf").arg(pages));
        write_one_word_pages(made[pages], pages);
    }
    return made[pages];
}

double milliseconds(const timeval& time) {
    return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
}

// Processor time of this process and of the children it has waited for, the lesson reader
// program among them.
double cpu_milliseconds() {
    rusage own{};
    rusage children{};
    getrusage(RUSAGE_SELF, &own);
    getrusage(RUSAGE_CHILDREN, &children);
    return milliseconds(own.ru_utime) + milliseconds(own.ru_stime) +
           milliseconds(children.ru_utime) + milliseconds(children.ru_stime);
}

// Wall clock and processor time of one run, in milliseconds.
struct Cost {
    double wall_ms;
    double cpu_ms;
};

Cost cost_of(const std::function<void()>& run) {
    QElapsedTimer timer;
    const double cpu_before = cpu_milliseconds();
    timer.start();
    run();
    return {double(timer.nsecsElapsed()) / 1e6, cpu_milliseconds() - cpu_before};
}

// One run of a program as a whole process, its output read and dropped; false when it failed or
// was cut off.
bool run_program(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    const bool ended = process.waitForFinished(floor_cutoff_seconds * 1000);
    if (!ended)
        process.kill();
    process.waitForFinished();
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// One run of a shell command; false when it failed or was cut off.
bool run_command(const QString& command) {
    QProcess process;
    process.start(
        "/bin/sh",
        {"-c", QString("exec timeout -s KILL %1 %2").arg(floor_cutoff_seconds).arg(command)});
    return process.waitForFinished((floor_cutoff_seconds + 10) * 1000) &&
           process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The lesson at path read as the program reads it and the floor, run one after the other several
// times: the minimum, median and maximum of each side and of their ratio, in wall clock and
// processor time. characters is what the reading gave, -1 for a refusal.
void read_interleaved_with_floor(benchmark::State& state, const QString& path,
                                 const std::function<bool()>& floor, const QString& floor_name,
                                 double goal) {
    std::vector<double> read_wall, read_cpu, floor_wall, floor_cpu, wall_ratio, cpu_ratio;
    qint64 characters = 0;
    for (auto _ : state) {
        for (int run = 0; run < interleaved_runs; ++run) {
            const Cost read = cost_of([&] {
                const LessonReading reading = LessonFileReader::read(path);
                characters = reading.text() ? reading.text()->size() : -1;
            });
            const Cost floor_cost = cost_of([&] {
                if (!floor())
                    qFatal("floor failed: %s", qPrintable(floor_name));
            });
            read_wall.push_back(read.wall_ms);
            read_cpu.push_back(read.cpu_ms);
            floor_wall.push_back(floor_cost.wall_ms);
            floor_cpu.push_back(floor_cost.cpu_ms);
            wall_ratio.push_back(read.wall_ms / floor_cost.wall_ms);
            cpu_ratio.push_back(read.cpu_ms / floor_cost.cpu_ms);
        }
    }
    report(state, "read_ms", read_wall);
    report(state, "floor_ms", floor_wall);
    report(state, "ratio", wall_ratio);
    report(state, "read_cpu_ms", read_cpu);
    report(state, "floor_cpu_ms", floor_cpu);
    report(state, "cpu_ratio", cpu_ratio);
    state.counters["goal_ratio"] = goal;
    state.counters["characters"] = double(characters);
}

QString pdftotext_command(const QString& pdf) {
    return "pdftotext '" + pdf + "' /dev/null";
}

// pdftotext as a whole process, its text written to a pipe as the lesson reader program's is.
std::function<bool()> pdftotext_floor(const QString& pdf) {
    return [pdf] { return run_program("pdftotext", {pdf, "-"}); };
}

std::function<bool()> command_floor(const QString& command) {
    return [command] { return run_command(command); };
}

QString unzip_xmllint_command(const QString& archive, const QString& member) {
    return "sh -c \"unzip -p '" + archive + "' " + member + " | xmllint --noout -\"";
}

void BM_read_pdf_lesson_vs_pdftotext(benchmark::State& state) {
    read_interleaved_with_floor(state, lessons().pdf, pdftotext_floor(lessons().pdf), "pdftotext",
                                1.2);
}

void BM_read_one_word_pages_vs_pdftotext(benchmark::State& state) {
    const QString pdf = one_word_pages_lesson(int(state.range(0)));
    read_interleaved_with_floor(state, pdf, pdftotext_floor(pdf), "pdftotext", 2.0);
}

void BM_read_docx_lesson_vs_unzip_xmllint(benchmark::State& state) {
    const QString floor = unzip_xmllint_command(lessons().docx, "word/document.xml");
    read_interleaved_with_floor(state, lessons().docx, command_floor(floor), floor, 1.5);
}

// The floor here is the bound itself: 100 ms. characters shows that the lesson was accepted.
void BM_read_text_lesson_at_the_bound_vs_100_ms(benchmark::State& state) {
    qint64 characters = 0;
    std::vector<double> walls;
    for (auto _ : state)
        walls.push_back(cost_of([&] {
                            characters = LessonFileReader::read(lessons().txt).text()->size();
                        }).wall_ms);
    report(state, "read_ms", walls);
    state.counters["floor_ms"] = 100.0;
    state.counters["characters"] = double(characters);
}

// A document made to cost its reader as much as it can, at the size that once cost the most.
struct HostileLesson {
    const char* label;
    const char* file_name;
    std::function<QByteArray()> bytes; // empty for a sparse file of sparse_bytes
    qint64 sparse_bytes = 0;
};

const std::vector<HostileLesson>& hostile_lessons_table() {
    using namespace hostile_lessons;
    static const std::vector<HostileLesson> table{
        {"pdf, 100,000 nested form drawings", "forms-5.pdf", [] { return nested_form_pdf(5, 10); }},
        {"pdf, 1,000,000 nested form drawings", "forms-6.pdf",
         [] { return nested_form_pdf(6, 10); }},
        {"pdf, content stream inflating to 200 MB", "inflating.pdf",
         [] { return inflating_pdf(qsizetype(200) << 20); }},
        {"docx, 5 million elements never closed", "unclosed-5m.docx",
         [] { return unclosed_docx(5'000'000); }},
        {"docx, 20 million elements never closed", "unclosed-20m.docx",
         [] { return unclosed_docx(20'000'000); }},
        {"odt, 900,000 nested paragraphs", "nested.odt", [] { return nested_odt(900'000); }},
        {"docx, end record listing 1 million entries", "listing-1m.docx",
         [] { return archive_listing(1'000'000); }},
        {"odt, end record listing 4 million entries", "listing-4m.odt",
         [] { return archive_listing(4'000'000, "content.xml"); }},
        {"docx, one element of 100,000 attributes", "attributes-100k.docx",
         [] { return many_attributes_docx(100'000); }},
        {"docx, one element of 500,000 attributes", "attributes-500k.docx",
         [] { return many_attributes_docx(500'000); }},
        {"docx, 200,000 namespace declarations", "namespaces.docx",
         [] { return many_attributes_docx(200'000, true); }},
        {"docx, 250 MB", "large.docx", {}, qint64(250) << 20},
        {"pdf, 250 MB", "large.pdf", {}, qint64(250) << 20},
    };
    return table;
}

QString write_hostile_lesson(const HostileLesson& lesson) {
    const QString path = lessons().dir.filePath(lesson.file_name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        (lesson.bytes ? file.write(lesson.bytes()) < 0 : !file.resize(lesson.sparse_bytes)))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A floor's time, or the cut-off as a negative figure when it failed or ran out of time.
double floor_wall_ms(const QString& command) {
    bool done = false;
    const Cost cost = cost_of([&] { done = run_command(command); });
    return done ? cost.wall_ms : -cost.wall_ms;
}

void BM_read_hostile_lesson(benchmark::State& state) {
    const HostileLesson& lesson = hostile_lessons_table().at(size_t(state.range(0)));
    const QString path = write_hostile_lesson(lesson);
    QString said;
    qint64 growth_kb = 0;
    Cost read{};
    for (auto _ : state) {
        process_memory::reset_peak_memory();
        const qint64 before_kb = process_memory::status_kb("VmRSS");
        read = cost_of([&] {
            const LessonReading reading = LessonFileReader::read(path);
            said = reading.problem() ? reading.problem()->text
                                     : QString("read %1 characters").arg(reading.text()->size());
        });
        growth_kb = process_memory::status_kb("VmHWM") - before_kb;
    }
    const bool pdf = path.endsWith(".pdf");
    state.counters["read_ms"] = read.wall_ms;
    state.counters["read_cpu_ms"] = read.cpu_ms;
    state.counters["growth_MB"] = double(growth_kb) / 1024;
    state.counters["floor_ms"] =
        floor_wall_ms(pdf ? pdftotext_command(path)
                          : unzip_xmllint_command(
                                path, path.endsWith(".odt") ? "content.xml" : "word/document.xml"));
    state.SetLabel(QString("%1: %2").arg(lesson.label, said.left(90)).toStdString());
    QFile::remove(path);
}

void hostile_lesson_rows(benchmark::internal::Benchmark* benchmark) {
    for (size_t row = 0; row < hostile_lessons_table().size(); ++row)
        benchmark->Arg(int64_t(row));
}

} // namespace

BENCHMARK(BM_read_pdf_lesson_vs_pdftotext)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_one_word_pages_vs_pdftotext)
    ->Arg(2'000)
    ->Arg(10'000)
    ->Arg(40'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_docx_lesson_vs_unzip_xmllint)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_text_lesson_at_the_bound_vs_100_ms)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_hostile_lesson)
    ->Apply(hostile_lesson_rows)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
