// Measures the program itself for scripts/benchmark-window.sh:
//   start         the real start-up; prints the moment of the sign-in dialog's first paint
//   sign-in       the floor of start: the same libraries loaded and the same application set up,
//                 then only the sign-in dialog; prints the moment of its first paint
//   memory        prints the resident memory with the main window and its nine editors shown
//   stall LESSON  generates every activity from LESSON against the running stand-in and prints
//                 the longest time the event loop did not get to run, from the click on; first
//                 the idle loop's stall
//   requests [MS] started as the program starts, times one request after another against the
//                 running stand-in: sign-ins to the account backend, then prompts to the AI
//                 proxy; the first comes MS milliseconds after start (by default a second, as a
//                 quick user's would; a remembered sign-in can come at once)
//   lessons DIR   writes a lesson of each type into DIR (pages of about 3,000 characters; PDFs of
//                 200 and 1,000 pages, a 199 MB .txt) and prints, over three generations from
//                 each, the median longest stall from the click and the highest peak memory above
//                 the program's own, each lesson in a new process (see lesson); first the idle
//                 loop's stall
//   lesson FILE LABEL  the figures of one lesson, printed under LABEL
//   clicks DIR    writes a small lesson of each reader's type (.txt, .docx, .odt, .pdf) into DIR
//                 and generates every activity from each, twice, against the running stand-in;
//                 prints for each generation the time from the click on Generate to the next turn
//                 of the event loop (how long the click holds the window), on the clock and in
//                 processor time of the window's thread

#include "BackendAddress.h"
#include "Launcher.h"
#include "LessonFiles.h"
#include "MainWindow.h"
#include "ProbeClock.h"
#include "ResourcePath.h"
#include "SecureAPIWorker.h"
#include "SecureLoginDialog.h"
#include "TalvernLibrary.h"
#include "UserDialogs.h"
#include "ZipArchive.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace lesson_files;

bool clock_sign_in = false;

void install_sign_in_clock() {
    if (clock_sign_in)
        qApp->installEventFilter(new probe_clock::PaintedClock("SecureLoginDialog"));
}
Q_COREAPP_STARTUP_FUNCTION(install_sign_in_clock)

int show_sign_in_alone(int& argc, char** argv) {
    Launcher::load_libraries(resource_paths::library_folder());
    QApplication app(argc, argv);
    Launcher::set_up();
    SecureLoginDialog dialog(BackendAddress::base());
    return dialog.exec();
}

const Json probe_user = {{"email", "probe@example.org"}};

int print_memory() {
    MainWindow window;
    window.showMaximized();
    QTimer::singleShot(1500, &window, [] {
        std::printf("resident_kb %lld\n", probe_clock::resident_kb());
        QApplication::quit();
    });
    return QApplication::exec();
}

// The longest gap between two ticks of a 1 ms timer, in milliseconds, from just before action
// runs until done says the work is over (or a minute has passed).
double longest_stall(const std::function<void()>& action, const std::function<bool()>& done) {
    QElapsedTimer since_tick;
    qint64 longest_ns = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest_ns = std::max(longest_ns, since_tick.nsecsElapsed());
        since_tick.restart();
    });
    ticker.start();
    since_tick.start();
    action();
    QElapsedTimer overall;
    overall.start();
    // Sleeps until the next event; the ticker wakes it at least every millisecond.
    while (!done() && overall.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ticker.stop();
    longest_ns = std::max(longest_ns, since_tick.nsecsElapsed());
    return static_cast<double>(longest_ns) / 1e6 - 1.0;
}

// Runs the event loop until the window is shown and has handled what came before, as it has by
// the time a user clicks: at least settle_ms.
void let_settle(const MainWindow& window, int settle_ms) {
    QElapsedTimer settled;
    settled.start();
    QTimer waker;
    waker.start(50);
    while (!window.windowHandle() || !window.windowHandle()->isExposed() ||
           settled.elapsed() < settle_ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

constexpr int settle_after_show_ms = 1000;
constexpr int settle_before_click_ms = 300;

// Clicks Generate and runs the event loop until the current page shows its outcome box; the
// longest stall from the click on. The box goes to outcome.
double longest_stall_of_generation(MainWindow& window, UserDialogs::Box& outcome) {
    let_settle(window, settle_before_click_ms);
    std::vector<UserDialogs::Box> boxes;
    const double stall = longest_stall([&] { window.send_secure_message(); },
                                       [&] {
                                           boxes = UserDialogs::take_boxes();
                                           return !boxes.empty();
                                       });
    outcome = boxes.empty() ? UserDialogs::Box{UserDialogs::Icon::None, "", "no answer", nullptr}
                            : boxes.front();
    return stall;
}

double longest_stall_of_generation(MainWindow& window) {
    UserDialogs::Box outcome;
    const double stall = longest_stall_of_generation(window, outcome);
    if (outcome.title != QLatin1String("Success"))
        std::fprintf(stderr, "generation did not succeed: %s\n", qPrintable(outcome.text));
    return stall;
}

constexpr int lesson_runs = 3;

double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The idle loop's stall over as long as a generation takes, once the window has settled.
double idle_stall(MainWindow& window) {
    let_settle(window, settle_after_show_ms);
    std::vector<double> stalls;
    for (int run = 0; run < lesson_runs; ++run) {
        QElapsedTimer idle;
        stalls.push_back(
            longest_stall([&] { idle.start(); }, [&] { return idle.elapsed() > 1500; }));
    }
    return median_of(stalls);
}

// The lesson chosen through "Browse", as a teacher does.
void choose_lesson(MainWindow& window, const QString& lesson) {
    UserDialogs::queue_file_name(lesson);
    window.browse_lesson_file();
    UserDialogs::take_requests();
}

int print_longest_stall(const QString& lesson) {
    UserDialogs::begin_test_mode();
    MainWindow window;
    window.showMaximized();
    std::printf("idle_stall_ms %.2f\n", idle_stall(window));
    choose_lesson(window, lesson);
    double longest = 0;
    for (int page = 0; page < window.activity_combo()->count(); ++page) {
        window.activity_combo()->setCurrentIndex(page);
        const double stall = longest_stall_of_generation(window);
        std::printf("stall_ms %s %.2f\n", qPrintable(window.activity_combo()->currentText()),
                    stall);
        longest = std::max(longest, stall);
    }
    std::printf("longest_stall_ms %.2f\n", longest);
    return 0;
}

// The stand-in answers a sixth failed sign-in of a minute with 429 before any hashing, so five
// sign-ins all do the whole work of a refused password.
constexpr int requests_of_each_kind = 5;

double sign_in_request_ms() {
    const Json credentials = {{"email", "probe@example.org"}, {"password", "Not-the-password-1"}};
    SecureAPIWorker worker(BackendAddress::base() + QStringLiteral("/api/login"),
                           QStringLiteral("POST"), credentials, {}, 10);
    QEventLoop loop;
    QObject::connect(&worker, &SecureAPIWorker::response_received, &loop, &QEventLoop::quit);
    QObject::connect(&worker, &SecureAPIWorker::error_occurred, &loop, [&](const QString& error) {
        std::fprintf(stderr, "sign-in request failed: %s\n", qPrintable(error));
        loop.quit();
    });
    QElapsedTimer taken;
    taken.start();
    worker.start();
    loop.exec();
    const double milliseconds = static_cast<double>(taken.nsecsElapsed()) / 1e6;
    worker.wait();
    return milliseconds;
}

double proxy_request_ms() {
    QElapsedTimer taken;
    taken.start();
    try {
        TalvernLibrary::quick_gemini_request(QStringLiteral("Say hello."));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "proxy request failed: %s\n", failure.what());
    }
    return static_cast<double>(taken.nsecsElapsed()) / 1e6;
}

int print_request_times(int& argc, char** argv, int delay_ms) {
    Launcher::load_libraries(resource_paths::library_folder());
    QApplication app(argc, argv);
    Launcher::set_up();
    QEventLoop typing;
    QTimer::singleShot(delay_ms, &typing, &QEventLoop::quit);
    typing.exec();
    for (int i = 0; i < requests_of_each_kind; ++i)
        std::printf("request_ms sign-in %d %.1f\n", i, sign_in_request_ms());
    for (int i = 0; i < requests_of_each_kind; ++i)
        std::printf("request_ms proxy %d %.1f\n", i, proxy_request_ms());
    return 0;
}

// Sets the peak resident memory back to the present one.
void reset_peak_memory() {
    if (!process_memory::reset_peak_memory())
        std::fprintf(stderr, "cannot reset the peak memory\n");
}

// Pages of a real lesson: about 3,000 characters each.
constexpr int lines_per_page = 40;
constexpr int line_width = 75;

// The paragraphs of pages pages, each wrapped as the document's XML wants it.
QByteArray paragraphs(int pages, const char* before, const char* after) {
    QByteArray body;
    for (int line = 0; line < pages * lines_per_page; ++line)
        body += before + lesson_line(line, line_width).toUtf8() + after;
    return body;
}

void write_huge_text(const QString& path, qint64 size) {
    QFile file(path);
    const QByteArray chunk = paragraphs(200, "", "\n");
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    for (qint64 written = 0; written < size; written += chunk.size())
        file.write(chunk.left(qsizetype(std::min<qint64>(chunk.size(), size - written))));
}

void write_docx_lesson(const QString& path, int pages) {
    const QByteArray document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://"
        "schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
        paragraphs(pages, "<w:p><w:r><w:t>", "</w:t></w:r></w:p>") + "</w:body></w:document>";
    write_file(path,
               ZipArchive::write({{"word/document.xml", document}}, QDateTime::currentDateTime()));
}

void write_odt_lesson(const QString& path, int pages) {
    const QByteArray content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
        "<office:text>" +
        paragraphs(pages, "<text:p>", "</text:p>") +
        "</office:text></office:body></office:document-content>";
    write_file(path, ZipArchive::write({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                        {"content.xml", content}},
                                       QDateTime::currentDateTime()));
}

struct ProbeLesson {
    const char* label;
    QString path;
};

std::vector<ProbeLesson> write_probe_lessons(const QDir& folder) {
    const std::vector<ProbeLesson> lessons{
        {".txt, 200 pages", folder.filePath(QStringLiteral("lesson.txt"))},
        {".docx, 200 pages", folder.filePath(QStringLiteral("lesson.docx"))},
        {".odt, 200 pages", folder.filePath(QStringLiteral("lesson.odt"))},
        {".pdf, 200 pages", folder.filePath(QStringLiteral("lesson-200.pdf"))},
        {".pdf, 1,000 pages", folder.filePath(QStringLiteral("lesson-1000.pdf"))},
        {".txt, 199 MB (refused)", folder.filePath(QStringLiteral("huge.txt"))},
    };
    write_file(lessons[0].path, paragraphs(200, "", "\n"));
    write_docx_lesson(lessons[1].path, 200);
    write_odt_lesson(lessons[2].path, 200);
    write_pdf_lesson(lessons[3].path, 200, lines_per_page, line_width);
    write_pdf_lesson(lessons[4].path, 1000, lines_per_page, line_width);
    write_huge_text(lessons[5].path, 199'000'000);
    return lessons;
}

// The median of a few generations' longest stalls from one lesson and the highest peak memory
// above the program's own; run in a process of its own for each lesson, so that every lesson
// starts from the same memory.
int print_lesson_figure(const QString& path, const QString& label) {
    UserDialogs::begin_test_mode();
    MainWindow window;
    window.showMaximized();
    let_settle(window, settle_after_show_ms);
    choose_lesson(window, path);
    std::vector<double> stalls;
    long long own_kb = 0;
    long long peak_above_kb = 0;
    UserDialogs::Box outcome;
    for (int run = 0; run < lesson_runs; ++run) {
        own_kb = probe_clock::resident_kb();
        reset_peak_memory();
        stalls.push_back(longest_stall_of_generation(window, outcome));
        peak_above_kb = std::max(peak_above_kb, probe_clock::status_kb("VmHWM") - own_kb);
    }
    std::printf("lesson|%s|%.2f|%.1f|%.1f|%s\n", qPrintable(label), median_of(stalls),
                double(peak_above_kb) / 1024, double(own_kb) / 1024,
                qPrintable(outcome.title + ": " + outcome.text.left(60)));
    return 0;
}

// The lessons of the click figures: a few pages, so that the generations follow each other fast.
constexpr int click_lesson_pages = 5;
constexpr int clicks_per_lesson_and_type = 2;

std::vector<ProbeLesson> write_click_lessons(const QDir& folder) {
    const std::vector<ProbeLesson> lessons{
        {".txt", folder.filePath(QStringLiteral("lesson.txt"))},
        {".docx", folder.filePath(QStringLiteral("lesson.docx"))},
        {".odt", folder.filePath(QStringLiteral("lesson.odt"))},
        {".pdf", folder.filePath(QStringLiteral("lesson.pdf"))},
    };
    write_file(lessons[0].path, paragraphs(click_lesson_pages, "", "\n"));
    write_docx_lesson(lessons[1].path, click_lesson_pages);
    write_odt_lesson(lessons[2].path, click_lesson_pages);
    write_pdf_lesson(lessons[3].path, click_lesson_pages, lines_per_page, line_width);
    return lessons;
}

struct ClickHold {
    double wall_ms = -1;
    double processor_ms = -1;
};

// Clicks Generate and runs the event loop until the current page shows its outcome box; the
// milliseconds from the click to the first thing the loop handles after it, on the clock and in
// the window thread's processor time, which the machine's other work does not stretch.
ClickHold click_to_next_turn(MainWindow& window) {
    let_settle(window, settle_before_click_ms);
    ClickHold hold;
    QElapsedTimer since_click;
    long long processor_at_click = 0;
    QMetaObject::invokeMethod(
        &window,
        [&] {
            hold.wall_ms = static_cast<double>(since_click.nsecsElapsed()) / 1e6;
            hold.processor_ms =
                static_cast<double>(probe_clock::processor_ns() - processor_at_click) / 1e6;
        },
        Qt::QueuedConnection);
    processor_at_click = probe_clock::processor_ns();
    since_click.start();
    window.send_button->click();
    QElapsedTimer overall;
    overall.start();
    std::vector<UserDialogs::Box> boxes;
    while (boxes.empty() && overall.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        boxes = UserDialogs::take_boxes();
    }
    if (boxes.empty() || boxes.front().title != QLatin1String("Success"))
        std::fprintf(stderr, "generation did not succeed: %s\n",
                     boxes.empty() ? "no answer" : qPrintable(boxes.front().text));
    return hold;
}

int print_click_figures(const QString& folder) {
    const std::vector<ProbeLesson> lessons = write_click_lessons(QDir(folder));
    UserDialogs::begin_test_mode();
    MainWindow window;
    window.showMaximized();
    let_settle(window, settle_after_show_ms);
    for (const ProbeLesson& lesson : lessons) {
        choose_lesson(window, lesson.path);
        for (int page = 0; page < window.activity_combo()->count(); ++page) {
            window.activity_combo()->setCurrentIndex(page);
            for (int click = 0; click < clicks_per_lesson_and_type; ++click) {
                const ClickHold hold = click_to_next_turn(window);
                std::printf("click_ms|%s|%s|%.2f|%.2f\n", lesson.label,
                            qPrintable(window.activity_combo()->currentText()), hold.wall_ms,
                            hold.processor_ms);
            }
        }
    }
    return 0;
}

constexpr int lesson_process_ms = 10 * 60 * 1000;

int print_lesson_figures(const QString& folder) {
    const std::vector<ProbeLesson> lessons = write_probe_lessons(QDir(folder));
    {
        UserDialogs::begin_test_mode();
        MainWindow window;
        window.showMaximized();
        std::printf("idle_stall_ms %.2f\n", idle_stall(window));
        std::fflush(stdout);
    }
    for (const ProbeLesson& lesson : lessons) {
        QProcess probe;
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("lesson"), lesson.path, QString::fromUtf8(lesson.label)});
        if (!probe.waitForFinished(lesson_process_ms))
            std::fprintf(stderr, "the probe of %s did not end\n", lesson.label);
        std::fputs(probe.readAllStandardOutput().constData(), stdout);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const QByteArray mode = argc > 1 ? argv[1] : "";
    if (mode == "start") {
        clock_sign_in = true;
        return Launcher::run(argc, argv);
    }
    if (mode == "sign-in") {
        clock_sign_in = true;
        return show_sign_in_alone(argc, argv);
    }
    if (mode == "requests")
        return print_request_times(argc, argv, argc > 2 ? std::atoi(argv[2]) : 1000);
    MainWindow::use_sign_in_for_tests([] { return std::optional<Json>(probe_user); });
    // Generations start as in the program: the AI proxy client library loaded and the trusted
    // roots being read.
    const bool generates =
        mode == "stall" || mode == "lessons" || mode == "lesson" || mode == "clicks";
    if (generates)
        Launcher::load_libraries(resource_paths::library_folder());
    QApplication app(argc, argv);
    if (generates)
        Launcher::set_up();
    else
        QApplication::setStyle(QStringLiteral("Fusion"));
    if (mode == "memory")
        return print_memory();
    if (mode == "stall" && argc > 2)
        return print_longest_stall(QString::fromLocal8Bit(argv[2]));
    if (mode == "lessons" && argc > 2)
        return print_lesson_figures(QString::fromLocal8Bit(argv[2]));
    if (mode == "clicks" && argc > 2)
        return print_click_figures(QString::fromLocal8Bit(argv[2]));
    if (mode == "lesson" && argc > 3)
        return print_lesson_figure(QString::fromLocal8Bit(argv[2]), QString::fromUtf8(argv[3]));
    std::fprintf(
        stderr,
        "usage: %s start | sign-in | memory | stall LESSON | requests [MS] | lessons DIR | "
        "lesson FILE LABEL | clicks DIR\n",
        argv[0]);
    return 2;
}
