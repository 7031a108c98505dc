// Measures the program itself for scripts/benchmark-window.sh:
//   start         the real start-up; prints the moment the sign-in dialog is shown
//   sign-in       the floor of start: the same libraries loaded and the same application set up,
//                 then only the sign-in dialog; prints the moment it is shown
//   memory        prints the resident memory with the main window and its nine editors shown
//   stall LESSON  generates every activity from LESSON against the running stand-in and prints
//                 the longest time the event loop did not get to run
//   requests      started as the program starts, times one request after another against the
//                 running stand-in: sign-ins to the account backend, then prompts to the AI
//                 proxy; the first comes a second after start, as a quick user's would

#include "BackendAddress.h"
#include "Launcher.h"
#include "LibraryLocation.h"
#include "MainWindow.h"
#include "ProbeClock.h"
#include "SecureAPIWorker.h"
#include "SecureLoginDialog.h"
#include "TalvernLibrary.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

bool clock_sign_in = false;

void install_sign_in_clock() {
    if (clock_sign_in)
        qApp->installEventFilter(new probe_clock::ShownClock("SecureLoginDialog"));
}
Q_COREAPP_STARTUP_FUNCTION(install_sign_in_clock)

int show_sign_in_alone(int& argc, char** argv) {
    Launcher::load_libraries(LibraryLocation::folder());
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

// Runs the event loop until the current page shows its outcome box; the longest gap between
// two ticks of a 1 ms timer, in milliseconds.
double longest_stall_of_generation(MainWindow& window) {
    QElapsedTimer since_tick;
    qint64 longest_ns = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest_ns = std::max(longest_ns, since_tick.nsecsElapsed());
        since_tick.restart();
    });
    window.send_secure_message();
    since_tick.start();
    ticker.start();
    QElapsedTimer overall;
    overall.start();
    std::vector<UserDialogs::Box> boxes;
    while (boxes.empty() && overall.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        boxes = UserDialogs::take_boxes();
    }
    ticker.stop();
    if (boxes.empty() || boxes.front().title != QLatin1String("Success"))
        std::fprintf(stderr, "generation did not succeed: %s\n",
                     boxes.empty() ? "no answer" : qPrintable(boxes.front().text));
    return static_cast<double>(longest_ns) / 1e6 - 1.0;
}

int print_longest_stall(const QString& lesson) {
    UserDialogs::begin_test_mode();
    MainWindow window;
    window.showMaximized();
    window.lesson_file_path = lesson;
    window.update_lesson_file_path(lesson);
    double longest = 0;
    for (int page = 0; page < window.activity_combo->count(); ++page) {
        window.activity_combo->setCurrentIndex(page);
        const double stall = longest_stall_of_generation(window);
        std::printf("stall_ms %s %.2f\n", qPrintable(window.activity_combo->currentText()), stall);
        longest = std::max(longest, stall);
    }
    std::printf("longest_stall_ms %.2f\n", longest);
    return 0;
}

constexpr int requests_of_each_kind = 6;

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

int print_request_times(int& argc, char** argv) {
    Launcher::load_libraries(LibraryLocation::folder());
    QApplication app(argc, argv);
    Launcher::set_up();
    QEventLoop typing;
    QTimer::singleShot(1000, &typing, &QEventLoop::quit);
    typing.exec();
    for (int i = 0; i < requests_of_each_kind; ++i)
        std::printf("request_ms sign-in %d %.1f\n", i, sign_in_request_ms());
    for (int i = 0; i < requests_of_each_kind; ++i)
        std::printf("request_ms proxy %d %.1f\n", i, proxy_request_ms());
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
        return print_request_times(argc, argv);
    MainWindow::use_sign_in_for_tests([] { return std::optional<Json>(probe_user); });
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    if (mode == "memory")
        return print_memory();
    if (mode == "stall" && argc > 2)
        return print_longest_stall(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "usage: %s start | sign-in | memory | stall LESSON | requests\n", argv[0]);
    return 2;
}
