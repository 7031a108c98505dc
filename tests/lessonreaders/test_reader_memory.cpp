// Peak memory of reading hostile documents, each read in a child process of its own so that
// nothing else the test does counts.

#include "ChildrenOfTest.h"
#include "LessonDocumentXml.h"
#include "LessonReaderEntry.h"
#include "LessonTextLimit.h"
#include "ProcessMemory.h"
#include "RepeatedArchive.h"
#include "ZipArchive.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>
#include <string>

namespace {

using namespace lesson_document_xml;

const char* peak_probe_argument = "--peak-probe";
constexpr qint64 memory_goal_kb = 150 * 1024;
// About the size of document.xml that a Word lesson of under 1 MB once expanded to.
constexpr qsizetype hostile_xml_bytes = 180 * 1000 * 1000;
constexpr qsizetype repeated_part_bytes = 1000 * 1000;

// Reads the file and prints how far the peak memory rose above the memory in use before, in
// kB, and the reader's failure, if any.
int peak_probe(const QString& kind, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QString text;
    QString error;
    process_memory::reset_peak_memory();
    const qint64 before = process_memory::status_kb("VmRSS");
    const bool read = lesson_entry(kind)(&file, &text, &error);
    std::cout << process_memory::status_kb("VmHWM") - before << '\n'
              << (read ? "read" : "failed: " + error.toStdString()) << std::endl;
    return 0;
}

// Prose-like text that compresses about 95 to 1, well within the archive limits.
QByteArray varied_sentence() {
    QByteArray sentence(300, Qt::Uninitialized);
    quint32 state = 7;
    for (char& letter : sentence) {
        state = state * 1103515245 + 12345;
        const quint32 pick = (state >> 16) % 31;
        letter = pick < 26 ? char('a' + pick) : ' ';
    }
    return sentence;
}

// About a megabyte of numbered paragraphs, repeated to make up a member.
QByteArray word_paragraphs() {
    const QByteArray sentence = varied_sentence();
    QByteArray body;
    for (int number = 0; body.size() < repeated_part_bytes; ++number)
        body +=
            "<w:p><w:r><w:t>" + QByteArray::number(number) + ' ' + sentence + "</w:t></w:r></w:p>";
    return body;
}

// About a megabyte of one paragraph's text, repeated to make up a member.
QByteArray one_word_text() {
    const QByteArray sentence = varied_sentence();
    QByteArray text;
    for (int number = 0; text.size() < repeated_part_bytes; ++number)
        text += sentence + QByteArray::number(number);
    return text;
}

// A Word document whose document.xml holds head, middle repeated to hostile_xml_bytes, and tail
// within its body.
QByteArray hostile_word_document(const QByteArray& head, const QByteArray& middle,
                                 const QByteArray& tail) {
    const QByteArray around = word_xml("|");
    const qsizetype body = around.indexOf('|');
    return repeated_archive::archive("word/document.xml", around.left(body) + head, middle,
                                     hostile_xml_bytes / middle.size(),
                                     tail + around.mid(body + 1));
}

} // namespace

class TestReaderMemory : public QObject {
    Q_OBJECT

private:
    QTemporaryDir lessons_;

    QString write_file(const QString& name, const QByteArray& bytes) {
        const QString path = lessons_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(lessons_.isValid()); }

    void hostile_documents_within_the_memory_goal_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("refusal");
        const QString too_long = LessonTextLimit::too_long_text();
        QTest::newRow("docx of 180 MB of paragraphs")
            << "docx"
            << write_file("paragraphs.docx", hostile_word_document("", word_paragraphs(), ""))
            << too_long;
        QTest::newRow("docx of one text of 180 MB")
            << "docx"
            << write_file("text.docx", hostile_word_document("<w:p><w:r><w:t>", one_word_text(),
                                                             "</w:t></w:r></w:p>"))
            << "The Word document has a text, tag or comment of more than 8 MB";
        QTest::newRow("odt of 100 million spaces")
            << "odt"
            << write_file("spaces.odt",
                          ZipArchive::write({{"content.xml", odt_xml("<text:p><text:s "
                                                                     "text:c=\"100000000\"/>"
                                                                     "</text:p>")}},
                                            QDateTime::currentDateTime()))
            << too_long;
        // Each run would fit beside the text before it in the note, were that not counted.
        QByteArray runs;
        for (qint64 spaces = LessonTextLimit::max_characters; spaces <= 64'000'000; spaces *= 2)
            runs += "<text:s text:c=\"" + QByteArray::number(spaces) + "\"/>";
        QTest::newRow("odt note of runs of spaces, each as long as the note before it")
            << "odt"
            << write_file("note.odt",
                          ZipArchive::write(
                              {{"content.xml",
                                odt_xml("<text:p><text:note><text:note-body><text:p>" + runs +
                                        "</text:p></text:note-body></text:note>"
                                        "</text:p>")}},
                              QDateTime::currentDateTime()))
            << too_long;
    }
    void hostile_documents_within_the_memory_goal() {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        QFETCH(QString, refusal);
        QProcess child;
        children_of_test::tie(child);
        // The sanitizer build keeps freed memory aside for a while: the goal is the readers'.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ASAN_OPTIONS",
                           environment.value("ASAN_OPTIONS") + ":quarantine_size_mb=0");
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {peak_probe_argument, kind, path});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
        const qint64 peak_kb = lines.value(0).toLongLong();
        qInfo("peak memory above the program's own: %lld MB", peak_kb / 1024);
        QCOMPARE(lines.value(1), "failed: " + refusal);
        QVERIFY(peak_kb > 0);
        QVERIFY(peak_kb < memory_goal_kb);
    }
};

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == peak_probe_argument)
        return peak_probe(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication application(argc, argv);
    TestReaderMemory test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_reader_memory.moc"
