// Figures for reading lesson files, each printed beside its floor: a 200-page PDF against
// pdftotext on the same file, PDFs of 2,000, 10,000 and 40,000 one-word pages against pdftotext
// (past the PDF reader's page bound they are refused at once), a .docx of the same text against
// unzip piped into xmllint, and a .txt just under the lesson text bound against the 100 ms it
// must stay well under. The lessons are made here.

#include "DocumentReaderLibrary.h"
#include "LessonFileReader.h"
#include "LessonFiles.h"
#include "LessonTextLimit.h"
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
#include <time.h>

namespace {

using namespace lesson_files;

constexpr int lesson_pages = 200;
constexpr int lines_per_page = 45;
constexpr int line_width = 80;
// Accepted, but only just: a thousand characters under the bound.
constexpr qsizetype text_lesson_characters = LessonTextLimit::max_characters - 1000;
constexpr int floor_runs = 5;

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

double process_cpu_milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double children_cpu_milliseconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto milliseconds = [](const timeval& time) {
        return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
    };
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

// Wall and processor time of one way of reading, in milliseconds. Processor time is the fairer
// figure on a busy machine; both are printed.
struct ReadTime {
    double wall_ms;
    double cpu_ms;
};

// Median times of a shell command run a few times; its processor time is that of its children.
ReadTime command_time(const QString& command) {
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int run = 0; run < floor_runs; ++run) {
        QProcess process;
        QElapsedTimer timer;
        const double cpu_before = children_cpu_milliseconds();
        timer.start();
        process.start("/bin/sh", {"-c", command});
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            qFatal("floor command failed: %s", qPrintable(command));
        walls.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpus.push_back(children_cpu_milliseconds() - cpu_before);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

// Runs read, which gives the number of characters read, and reports it beside the floor.
void measure_beside_floor(benchmark::State& state, const std::function<qint64()>& read,
                          ReadTime floor, double goal) {
    qint64 characters = 0;
    QElapsedTimer timer;
    const double cpu_before = process_cpu_milliseconds();
    timer.start();
    for (auto _ : state)
        characters = read();
    const auto iterations = double(state.iterations());
    const double read_ms = double(timer.nsecsElapsed()) / 1e6 / iterations;
    const double read_cpu_ms = (process_cpu_milliseconds() - cpu_before) / iterations;
    state.counters["read_ms"] = read_ms;
    state.counters["floor_ms"] = floor.wall_ms;
    state.counters["read_cpu_ms"] = read_cpu_ms;
    state.counters["floor_cpu_ms"] = floor.cpu_ms;
    state.counters["cpu_ratio"] = read_cpu_ms / floor.cpu_ms;
    state.counters["goal_ratio"] = goal;
    state.counters["characters"] = double(characters);
}

// Reads path as the widgets do and reports it beside the floor; characters is -1 for a refusal.
void read_beside_floor(benchmark::State& state, const QString& path, ReadTime floor, double goal) {
    measure_beside_floor(
        state,
        [&] {
            const LessonReading reading = LessonFileReader::read(path);
            benchmark::DoNotOptimize(reading);
            return reading.text() ? qint64(reading.text()->size()) : qint64(-1);
        },
        floor, goal);
}

// The PDF reader's own entry point, so a refusal counts as a reading: characters is -1 then.
void BM_read_one_word_pages_vs_pdftotext(benchmark::State& state) {
    const QString pdf = one_word_pages_lesson(int(state.range(0)));
    const LessonDocumentEntry entry = DocumentReaderLibrary::entry(read_pdf_symbol);
    if (!entry)
        qFatal("no PDF reader module");
    measure_beside_floor(
        state,
        [&] {
            QFile file(pdf);
            QString text;
            QString error;
            if (!file.open(QIODevice::ReadOnly))
                qFatal("cannot open %s", qPrintable(pdf));
            return entry(&file, &text, &error) ? qint64(text.size()) : qint64(-1);
        },
        command_time("pdftotext '" + pdf + "' /dev/null"), 2.0);
}

void BM_read_pdf_lesson_vs_pdftotext(benchmark::State& state) {
    const QString pdf = lessons().pdf;
    read_beside_floor(state, pdf, command_time("pdftotext '" + pdf + "' /dev/null"), 1.1);
}

void BM_read_docx_lesson_vs_unzip_xmllint(benchmark::State& state) {
    const QString docx = lessons().docx;
    read_beside_floor(state, docx,
                      command_time("unzip -p '" + docx + "' word/document.xml | xmllint --noout -"),
                      1.5);
}

// The floor here is the bound itself: 100 ms. characters shows that the lesson was accepted.
void BM_read_text_lesson_at_the_bound_vs_100_ms(benchmark::State& state) {
    read_beside_floor(state, lessons().txt, {100.0, 100.0}, 1.0);
}

} // namespace

BENCHMARK(BM_read_pdf_lesson_vs_pdftotext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_one_word_pages_vs_pdftotext)
    ->Arg(2'000)
    ->Arg(10'000)
    ->Arg(40'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_docx_lesson_vs_unzip_xmllint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_text_lesson_at_the_bound_vs_100_ms)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
