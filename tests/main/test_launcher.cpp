/*
 * Tests start-up through Launcher: which shared libraries are mapped before and after
 * Launcher::load_libraries, what the launcher has printed and set up by the time the window's
 * sign-in runs, what happens when sign-in is refused, and that a copied program ignores broken
 * libraries on the loader path and in the working folder. MainWindow::use_sign_in_for_tests swaps
 * sign-in for a callback that captures each test's locals by reference. cleanup clears it after
 * every test and checks that no dialog recorded by UserDialogs was left untaken.
 */
#include "CapturedOutput.h"
#include "ChildrenOfTest.h"
#include "Launcher.h"
#include "MainWindow.h"
#include "TestPaths.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <iostream>

namespace {

const char* const started_lines[] = {"🔐 Quorvane Application",
                                     "🔒 All communications are encrypted with HTTPS"};

// The file names of the shared libraries mapped into this process.
QStringList loaded_libraries() {
    QFile maps("/proc/self/maps");
    // Without /proc the list is empty, so every contains check is false.
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    // The path is the last space-separated field of a mapping line; anonymous mappings yield an
    // empty or odd name, and each library appears once per mapping, which contains ignores.
    for (const QByteArray& line : maps.readAll().split('\n'))
        names << QFileInfo(QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1))).fileName();
    return names;
}

// True only when the file opened and at least one byte was written; the text cannot load as a
// shared library.
bool write_decoy(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("not a library") > 0;
}

// Arguments are taken by value so the strings outlive the char pointers handed over; argc counts
// them without the trailing null, e.g. 3 for a program name, a file and an option.
int run_launcher(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // Ends the array with a null pointer, as argv[argc] is in main.
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());
    return Launcher::run(argc, argv.data());
}

} // namespace

// What the application looked like when the window's sign-in ran, and after it was shown.
struct LauncherStartView {
    // What standard output held when the sign-in callback ran.
    QStringList printed;
    QStringList arguments;
    QString style;
    QString organisation;
    QString application;
    // These two are set by a zero timer, so only once the event loop has run.
    bool window_visible = false;
    bool maximised = false;
};

class TestLauncher : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UserDialogs::begin_test_mode(); }

    void cleanup() {
        // A callback left installed would write into locals of a finished test.
        MainWindow::use_sign_in_for_tests(nullptr);
        QVERIFY(UserDialogs::take_boxes().empty());
    }

    // Before start-up only the libraries the program is linked against are in; the AI proxy
    // client comes with the launcher's loading step.
    void talvern_comes_with_the_loading_step() {
        QVERIFY(loaded_libraries().contains("libvantorel.so"));
        QVERIFY(loaded_libraries().contains("libactivities.so"));
        QVERIFY(loaded_libraries().contains("libmorvish.so"));
        QVERIFY(!loaded_libraries().contains("libtalvern.so"));
        // Captures standard error, so any trace while loading fails the comparison.
        CapturedOutput errors(std::cerr);
        QVERIFY(Launcher::load_libraries(test_paths::output_dir));
        QCOMPARE(errors.lines(), QStringList());
        QVERIFY(loaded_libraries().contains("libtalvern.so"));
    }

    // Nothing is said about fonts: the installed ones cover every script the window shows.
    void shows_the_window_maximised_and_ends_with_the_loop_status() {
        // Any Qt warning matching this text fails the test.
        QTest::failOnWarning(QRegularExpression("OpenType support missing"));
        LauncherStartView seen;
        CapturedOutput output;
        MainWindow::use_sign_in_for_tests([&]() -> std::optional<Json> {
            seen.printed = output.lines();
            seen.arguments = QCoreApplication::arguments();
            // The theme's sheet wraps the application's style while it is set.
            const QString sheet = qApp->styleSheet();
            // The sheet is cleared only to read the style underneath, then put back unchanged.
            qApp->setStyleSheet(QString());
            seen.style = QApplication::style()->name();
            qApp->setStyleSheet(sheet);
            seen.organisation = QCoreApplication::organizationName();
            seen.application = QCoreApplication::applicationName();
            // A zero timer fires only after the event loop starts, so it sees the window as shown;
            // exit(7) then ends the loop, and run returning 7 shows the loop's status is passed
            // through.
            QTimer::singleShot(0, qApp, [&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* window = qobject_cast<MainWindow*>(widget)) {
                        seen.window_visible = window->isVisible();
                        seen.maximised = window->windowState().testFlag(Qt::WindowMaximized);
                    }
                QCoreApplication::exit(7);
            });
            // Returning an account lets sign-in succeed and the window go on.
            return Json{{"email", "teacher@example.org"}};
        });
        // The unknown option must reach the application's arguments unchanged, as the comparison
        // below checks.
        QCOMPARE(run_launcher({"quorvane", "lesson.docx", "--no-such-option"}), 7);
        QCOMPARE(seen.printed, QStringList({started_lines[0], started_lines[1]}));
        QCOMPARE(seen.arguments, QStringList({"quorvane", "lesson.docx", "--no-such-option"}));
        QCOMPARE(seen.style.toLower(), QString("fusion"));
        QCOMPARE(seen.organisation, QString("SecureKestova"));
        QCOMPARE(seen.application, QString("MainWindow"));
        QVERIFY(seen.window_visible);
        QVERIFY(seen.maximised);
    }

    void refused_sign_in_ends_without_window_or_loop() {
        bool loop_ran = false;
        MainWindow::use_sign_in_for_tests([&]() -> std::optional<Json> {
            // Had the loop started, this timer would have fired and set the flag.
            QTimer::singleShot(0, qApp, [&] { loop_ran = true; });
            return std::nullopt;
        });
        CapturedOutput output;
        QCOMPARE(run_launcher({"quorvane"}), Launcher::sign_in_refused_status);
        QVERIFY(!loop_ran);
        const auto boxes = UserDialogs::take_boxes();
        // Exactly one box, and it carries the security title.
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].title, QString("Security Notice"));
    }

    void failed_loading_is_traced_once() {
        QTemporaryDir empty;
        CapturedOutput errors(std::cerr);
        // The empty folder holds none of the libraries, so loading fails with a single traced line
        // naming that folder and the library.
        QVERIFY(!Launcher::load_libraries(empty.path()));
        const QStringList lines = errors.lines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(empty.path()) && lines[0].contains("libactivities.so"),
                 qPrintable(lines[0]));
    }

    // The program copied with three of its libraries, started with broken libraries of the
    // same names on the loader's search path and in the current folder: it still starts from
    // its own, and the missing AI proxy client library is only traced.
    void program_uses_only_its_own_library_folder() {
        QTemporaryDir root;
        QDir dir(root.path());
        // Copies go in program, decoys for LD_LIBRARY_PATH in search, and decoys for the current
        // folder in working.
        QVERIFY(dir.mkdir("program") && dir.mkdir("search") && dir.mkdir("working"));
        const QDir built(test_paths::output_dir);
        // The AI proxy client library is not copied, so its absence must be traced.
        for (const char* name : {"quorvane", "libvantorel.so", "libactivities.so", "libmorvish.so"})
            QVERIFY(QFile::copy(built.filePath(name), dir.filePath(QString("program/") + name)));
        const QStringList decoys{"search/libvantorel.so",  "search/libactivities.so",
                                 "search/libmorvish.so",   "search/libtalvern.so",
                                 "working/libvantorel.so", "working/libactivities.so",
                                 "working/libmorvish.so",  "working/libzip.so.4"};
        for (const QString& decoy : decoys)
            QVERIFY(write_decoy(dir.filePath(decoy)));

        QProcess program;
        children_of_test::tie(program);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_LIBRARY_PATH", dir.filePath("search"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(dir.filePath("working"));
        program.start(dir.filePath("program/quorvane"));
        QVERIFY(program.waitForStarted(10000));
        QByteArray printed;
        QElapsedTimer waited;
        waited.start();
        // Stops at two lines, at exit or after 60 s; the one-second waits let the elapsed check
        // run.
        while (printed.count('\n') < 2 && program.state() == QProcess::Running &&
               waited.elapsed() < 60000) {
            program.waitForReadyRead(1000);
            printed += program.readAllStandardOutput();
        }
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        // The program stays running once started, so it is killed after its start lines are in.
        program.kill();
        program.waitForFinished(10000);
        QCOMPARE(QString::fromUtf8(printed).split('\n', Qt::SkipEmptyParts),
                 QStringList({started_lines[0], started_lines[1]}));
        // The program folder is compared in canonical form, the form the trace is expected to use.
        QVERIFY2(errors.contains("failed twice") && errors.contains("libtalvern.so") &&
                     errors.contains(QFileInfo(dir.filePath("program")).canonicalFilePath()),
                 qPrintable(errors));
    }
};

// No application object is made here; each Launcher::run call makes its own, which the callbacks
// reach through qApp.
QTEST_APPLESS_MAIN(TestLauncher)
#include "test_launcher.moc"
