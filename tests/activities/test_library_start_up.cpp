/*
 * Checks that the activities library starts up without a Qt application object and without the
 * talvern library, when installed outside the build's output folder. The test copies activities
 * and morvish into a temporary folder, and for one row copies libmorvish.so in as libtalvern.so.
 * It then runs this executable with the probe argument and an LD_LIBRARY_PATH that reaches the
 * folder through a symbolic link. The probe prints the application state, a resource path, two API
 * response conversions and the outcome of a talvern request, and the parent looks for the expected
 * lines.
 */
#include "ApiResponse.h"
#include "ChildrenOfTest.h"
#include "ResourcePath.h"
#include "TalvernLibrary.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <exception>
#include <iostream>
#include <string>

namespace {

// Honoured only as the sole argument; with any other arguments main runs the tests.
const char* probe_argument = "--start-up-probe";

// Runs in a child process whose activities library is a copy in a folder without talvern, outside
// the build's output folder. It
// makes no Qt application object; the library was loaded before main.
int start_up_probe() {
    // The probe makes no QCoreApplication, so the parent expects "application: none".
    std::cout << "application: " << (QCoreApplication::instance() ? "exists" : "none") << '\n';
    std::cout << "resource: " << resource_path("resources/icon.ico").toStdString() << '\n';
    // A JSON string gives back a QString, so "abc" prints as "text: abc".
    std::cout << "text: " << std::get<QString>(get_api_response(Json("abc"))).toStdString() << '\n';
    // A null Json gives back a record; the parent expects {"process":"error"}. It also expects a
    // standard output line "No valid response structure detected", which the probe does not print
    // itself.
    const Json record = std::get<Json>(get_api_response(Json()));
    std::cout << "record: " << record.dump() << '\n';
    try {
        // Any std::exception is caught and its text printed, so the parent can compare the message
        // that names the library or its missing entry point.
        TalvernLibrary::quick_gemini_request("prompt");
        std::cout << "talvern: answered\n";
    } catch (const std::exception& failure) {
        std::cout << "talvern: " << failure.what() << '\n';
    }
    return 0;
}

} // namespace

class TestLibraryStartUp : public QObject {
    Q_OBJECT

private slots:
    void loads_without_application_or_talvern_data() {
        QTest::addColumn<QString>("talvern_file");
        QTest::addColumn<QString>("expected_failure");
        // %1 stands for the resolved libraries folder and is filled in by the test method.
        QTest::newRow("talvern missing")
            << QString() << "The AI proxy client library is missing: %1/libtalvern.so";
        // libmorvish.so copied as libtalvern.so, so the library file is there but lacks the entry
        // point.
        QTest::newRow("entry point missing")
            << "libmorvish.so"
            << "The AI proxy client library has no quick_gemini_request entry point";
    }
    void loads_without_application_or_talvern() {
        QFETCH(QString, talvern_file);
        QFETCH(QString, expected_failure);
        QTemporaryDir root;
        QDir dir(root.path());
        QVERIFY(dir.mkdir("libraries"));
        // canonicalFilePath resolves any links in the temporary path, so the expected messages
        // name the resolved folder, not the "linked" one the child is given.
        const QString libraries = QFileInfo(dir.filePath("libraries")).canonicalFilePath();
        const QDir built(test_paths::output_dir);
        for (const char* name : {"libactivities.so", "libmorvish.so"})
            QVERIFY(QFile::copy(built.filePath(name), QDir(libraries).filePath(name)));
        if (!talvern_file.isEmpty())
            QVERIFY(QFile::copy(built.filePath(talvern_file),
                                QDir(libraries).filePath("libtalvern.so")));
        // Reached through a link: the library's folder is still the resolved one.
        QVERIFY(QFile::link(libraries, dir.filePath("linked")));

        QProcess child;
        children_of_test::tie(child);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_LIBRARY_PATH", dir.filePath("linked"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {probe_argument});
        QVERIFY(child.waitForFinished(60000));
        const QString error_output = child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(error_output));
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');

        QVERIFY(lines.contains("application: none"));
        // Outside the build's output folder, the library is taken as installed.
        const QString data_folder =
            QDir::cleanPath(libraries + "/" + test_paths::data_folder_from_libraries);
        QVERIFY2(lines.contains("resource: " + data_folder + "/resources/icon.ico"),
                 qPrintable(lines.join('\n')));
        QVERIFY(lines.contains("text: abc"));
        QVERIFY(lines.contains("No valid response structure detected"));
        QVERIFY(lines.contains(R"(record: {"process":"error"})"));
        // value(0) gives an empty string when no talvern line was printed, so the comparison fails
        // rather than the access. replace changes expected_failure in place.
        QCOMPARE(lines.filter("talvern: ").value(0),
                 "talvern: " + expected_failure.replace("%1", libraries));
    }
};

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == probe_argument)
        return start_up_probe();
    QCoreApplication application(argc, argv);
    TestLibraryStartUp test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_library_start_up.moc"
