/*
 * Checks which reader libraries a lesson reading loads and what it reports when pieces are
 * missing, by running this test's own executable as a child process. Each row copies the
 * activities and morvish libraries into a temporary folder, adds the lesson reader program and the
 * two reader modules or leaves them out, and points the child's LD_LIBRARY_PATH at that folder. In
 * the child, main sees the probe argument before any Qt test setup and hands the lesson file paths
 * to the probe. The probe reads each file in order and prints its text or problem box, then
 * whether libpoppler is mapped, and the parent compares those lines with the row's expected list.
 */
#include "ChildrenOfTest.h"
#include "LessonFileReader.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>
#include <string>

namespace {

// main compares argv[1] with this before making a QCoreApplication, so the same executable serves
// as both the test and the probe.
const char* lesson_probe_argument = "--lesson-reader-probe";

// Looks for "libpoppler" anywhere in the text of the process's memory map; a map that cannot be
// opened counts as not loaded.
bool poppler_is_loaded() {
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libpoppler");
}

// Newlines become a literal backslash and n, so each outcome stays on one output line when the
// parent splits on '\n'; tabs are left as they are, which is why the expected texts hold real
// tabs.
void print_lesson_line(const QString& line) {
    std::cout << QString(line).replace('\n', "\\n").toStdString() << std::endl;
}

// Runs in a child process whose activities library is a copy in a folder of the test's making:
// reads each lesson file named on the command line and prints the text or the problem's box.
int lesson_reader_probe(int argc, char** argv) {
    // Paths start at index 2 because argv[1] is the probe argument. Each file gives its outcome
    // line and then one poppler line.
    for (int i = 2; i < argc; ++i) {
        const LessonReading reading = LessonFileReader::read(QString::fromLocal8Bit(argv[i]));
        // Text and problem are checked separately, so a reading with neither prints only its
        // poppler line.
        if (const QString* text = reading.text())
            print_lesson_line("read: " + *text);
        if (const LessonReading::Problem* problem = reading.problem())
            print_lesson_line("box: " + problem->title + ": " + problem->text);
        print_lesson_line(QString("poppler: ") + (poppler_is_loaded() ? "loaded" : "not loaded"));
    }
    return 0;
}

// The box line expected when a reader library is not found. For example, "PDF reader", ".pdf" and
// "liblessonpdfreader.so" give "box: Error: The PDF reader library (liblessonpdfreader.so) is not
// installed. Please install it to read .pdf files."
QString missing_reader(const QString& reader, const QString& extension, const QString& file) {
    return "box: Error: The " + reader + " library (" + file +
           ") is not installed. Please install it to read " + extension + " files.";
}

} // namespace

class TestLessonReaderModule : public QObject {
    Q_OBJECT

private:
    QTemporaryDir lessons_;

    // Writes bytes under name when fixture is empty, or else copies the named test fixture there.
    // The path is returned either way, and the write and the copy are not checked.
    QString lesson(const QString& name, const QString& fixture, const QByteArray& bytes = {}) {
        const QString path = QDir(lessons_.path()).filePath(name);
        if (fixture.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        } else {
            QFile::copy(QFINDTESTDATA("lessons/" + fixture), path);
        }
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(lessons_.isValid()); }

    // The program's own process never loads poppler: every document is read by the lesson
    // reader program, which loads the modules beside it.
    void loads_the_readers_on_first_use_data() {
        QTest::addColumn<QString>("reader_program");
        QTest::addColumn<QString>("readers_module");
        QTest::addColumn<QString>("pdf_module");
        QTest::addColumn<QStringList>("expected");
        // Without the program, the .docx, .odt and .pdf boxes all name this program as the missing
        // file, not the modules.
        const QString program = "quorvane-lesson-reader";
        const QStringList text_first = {"read: plain", "poppler: not loaded"};
        // The .docx line comes before the .odt line, matching the order in which the files are
        // passed to the child.
        const auto documents_missing = [&](const QString& readers) {
            return text_first +
                   QStringList{missing_reader("Word document reader", ".docx", readers),
                               "poppler: not loaded",
                               missing_reader("OpenDocument reader", ".odt", readers),
                               "poppler: not loaded"};
        };
        const QStringList documents_read =
            text_first + QStringList{"read: Alpha beta\\n\\nTab\there\\nnext line",
                                     "poppler: not loaded",
                                     "read: Two  spaces\\n\\nCell text\\nTab\there\\nnext line",
                                     "poppler: not loaded"};
        const auto pdf_missing = [](const QString& module) {
            return QStringList{missing_reader("PDF reader", ".pdf", module), "poppler: not loaded"};
        };
        const QStringList pdf_read = {
            "box: Error: Failed to read PDF file: The PDF document is encrypted",
            "poppler: not loaded"};
        QTest::newRow("reader program missing")
            << QString() << "liblessonreaders.so"
            << "liblessonpdfreader.so" << documents_missing(program) + pdf_missing(program);
        QTest::newRow("modules missing")
            << program << QString() << QString()
            << documents_missing("liblessonreaders.so") + pdf_missing("liblessonpdfreader.so");
        // libmorvish.so is copied under both module names, so the files exist, yet the expected
        // lines are the same as when no modules are there at all.
        QTest::newRow("entry points missing")
            << program << "libmorvish.so"
            << "libmorvish.so"
            << documents_missing("liblessonreaders.so") + pdf_missing("liblessonpdfreader.so");
        QTest::newRow("PDF module missing")
            << program << "liblessonreaders.so" << QString()
            << documents_read + pdf_missing("liblessonpdfreader.so");
        QTest::newRow("modules present") << program << "liblessonreaders.so"
                                         << "liblessonpdfreader.so" << documents_read + pdf_read;
    }
    void loads_the_readers_on_first_use() {
        QFETCH(QString, reader_program);
        QFETCH(QString, readers_module);
        QFETCH(QString, pdf_module);
        QFETCH(QStringList, expected);
        // A fresh folder for each row, so a library copied for one row never reaches the next.
        QTemporaryDir libraries;
        const QDir built(test_paths::output_dir);
        for (const char* name : {"libactivities.so", "libmorvish.so"})
            QVERIFY(QFile::copy(built.filePath(name), libraries.filePath(name)));
        if (!reader_program.isEmpty())
            QVERIFY(
                QFile::copy(built.filePath(reader_program), libraries.filePath(reader_program)));
        // The module is always stored as liblessonreaders.so, whatever file the row names, so the
        // entry-points row puts libmorvish.so under this name.
        if (!readers_module.isEmpty())
            QVERIFY(QFile::copy(built.filePath(readers_module),
                                libraries.filePath("liblessonreaders.so")));
        if (!pdf_module.isEmpty())
            QVERIFY(QFile::copy(built.filePath(pdf_module),
                                libraries.filePath("liblessonpdfreader.so")));

        QProcess child;
        children_of_test::tie(child);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child's loader searches this folder for libraries first, so it finds the copies and
        // not the build output.
        environment.insert("LD_LIBRARY_PATH", libraries.path());
        child.setProcessEnvironment(environment);
        // The files are passed as .txt, .docx, .odt and .pdf, and every expected list follows that
        // order.
        child.start(QCoreApplication::applicationFilePath(),
                    {lesson_probe_argument, lesson("a.txt", {}, "plain"),
                     lesson("b.docx", "paragraphs.docx"), lesson("c.odt", "paragraphs.odt"),
                     lesson("d.pdf", "encrypted.pdf")});
        QVERIFY(child.waitForFinished(60000));
        const QString error_output = child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(error_output));
        QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
        // Removes empty strings, such as the one after the final newline.
        lines.removeAll(QString());
        QCOMPARE(lines, expected);
    }
};

// The probe check comes before the QCoreApplication is made, so the probe runs with no application
// object.
int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == lesson_probe_argument)
        return lesson_reader_probe(argc, argv);
    QCoreApplication application(argc, argv);
    TestLessonReaderModule test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_lesson_reader_module.moc"
