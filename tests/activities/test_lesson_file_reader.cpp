#include "FailingDevice.h"
#include "FailureText.h"
#include "LessonFileReader.h"
#include "PlainTextReader.h"
#include "UserDialogs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

namespace {

QString write_lesson(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(dir.path()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray fixture_bytes(const QString& name) {
    QFile file(QFINDTESTDATA("lessons/" + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    return file.readAll();
}

// Three pages, the second without any text.
QByteArray three_page_pdf() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.setFont(QFont("DejaVu Sans", 14));
    painter.drawText(QPointF(200, 400), "Page one");
    writer.newPage();
    painter.drawRect(QRectF(200, 200, 800, 800));
    writer.newPage();
    painter.drawText(QPointF(200, 400), "Page three");
    painter.end();
    return buffer.data();
}

QString failure_of_reading(const QString& path) {
    return failure_text([&] { LessonFileReader::read(path, nullptr); });
}

} // namespace

class TestLessonFileReader : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

private slots:
    void initTestCase() {
        UserDialogs::begin_test_mode();
        QVERIFY(dir_.isValid());
    }

    void cleanup() { QVERIFY(UserDialogs::take_boxes().empty()); }

    void reads_plain_text_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("utf-8") << "a.txt" << QByteArray("Gr\xc3\xbc\xc3\x9f Gott") << "Grüß Gott";
        QTest::newRow("upper-case extension") << "b.TXT" << QByteArray("one") << "one";
        QTest::newRow("crlf and lone cr")
            << "c.txt" << QByteArray("a\r\nb\rc\n\r\nd") << "a\nb\nc\n\nd";
        QTest::newRow("byte-order mark kept")
            << "d.txt" << QByteArray("\xef\xbb\xbfhi") << QString(QChar(0xfeff)) + "hi";
        QTest::newRow("empty") << "e.Txt" << QByteArray() << QString();
    }
    void reads_plain_text() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(LessonFileReader::read(write_lesson(dir_, name, bytes), nullptr), expected);
    }

    void plain_text_failures_reach_the_caller_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("latin-1") << QByteArray("caf\xe9") << "The file is not valid UTF-8 text";
        QTest::newRow("cut sequence at the end")
            << QByteArray("ab\xe2\x82") << "The file is not valid UTF-8 text";
        QTest::newRow("encoded surrogate")
            << QByteArray("\xed\xa0\x80") << "The file is not valid UTF-8 text";
    }
    void plain_text_failures_reach_the_caller() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(failure_of_reading(write_lesson(dir_, "bad.txt", bytes)), expected);
    }

    void a_missing_text_file_reaches_the_caller() {
        const QString path = QDir(dir_.path()).filePath("gone.txt");
        QCOMPARE(failure_of_reading(path), "Cannot open " + path + ": No such file or directory");
    }

    void plain_text_device_failing_half_way() {
        FailingDevice device(QByteArray(4096, 'a'), 1000, "disk unplugged");
        QCOMPARE(failure_text([&] { PlainTextReader::read(device); }),
                 "Cannot read the file: disk unplugged");
    }

    void reads_documents_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        const QString word_text = "Alpha beta\n\nTab\there\nnext line";
        const QString open_document_text = "Two  spaces\n\nCell text\nTab\there\nnext line";
        const QByteArray pdf = three_page_pdf();
        QTest::newRow("docx") << "a.docx" << fixture_bytes("paragraphs.docx") << word_text;
        QTest::newRow("DOCX") << "B.DOCX" << fixture_bytes("paragraphs.docx") << word_text;
        QTest::newRow("odt") << "c.odt" << fixture_bytes("paragraphs.odt") << open_document_text;
        QTest::newRow("Odt") << "d.Odt" << fixture_bytes("paragraphs.odt") << open_document_text;
        QTest::newRow("pdf") << "e.pdf" << pdf << "Page one\n\nPage three";
        QTest::newRow("PDF") << "f.PDF" << pdf << "Page one\n\nPage three";
    }
    void reads_documents() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(LessonFileReader::read(write_lesson(dir_, name, bytes), nullptr), expected);
    }

    void document_failures_reach_the_caller_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("docx not an archive")
            << "plain.docx" << QByteArray("plain text")
            << "Not a readable Word document: Cannot open the archive: Not a zip archive";
        QTest::newRow("odt without content")
            << "other.odt" << fixture_bytes("paragraphs.docx")
            << "Not a readable OpenDocument file: Damaged archive: it has no entry content.xml";
        QTest::newRow("missing docx")
            << "" << QByteArray() << "Cannot open %1: No such file or directory";
    }
    void document_failures_reach_the_caller() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QString path = name.isEmpty() ? QDir(dir_.path()).filePath("gone.docx")
                                            : write_lesson(dir_, name, bytes);
        QCOMPARE(failure_of_reading(path), expected.arg(path));
    }

    void pdf_failures_are_shown_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("damaged") << "damaged.pdf" << QByteArray("%PDF-1.4\nno objects at all")
                                 << "The file is not a PDF document or is damaged";
        QTest::newRow("encrypted")
            << "locked.pdf" << fixture_bytes("encrypted.pdf") << "The PDF document is encrypted";
        QTest::newRow("missing") << "" << QByteArray()
                                 << "Cannot open %1: No such file or directory";
    }
    void pdf_failures_are_shown() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QString path = name.isEmpty() ? QDir(dir_.path()).filePath("gone.pdf")
                                            : write_lesson(dir_, name, bytes);
        QWidget parent;
        QCOMPARE(LessonFileReader::read(path, &parent), QString());
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].icon, UserDialogs::Icon::Critical);
        QCOMPARE(boxes[0].title, "Error");
        QCOMPARE(boxes[0].text, "Failed to read PDF file: " + expected.arg(path));
        QCOMPARE(boxes[0].parent, &parent);
    }

    void unsupported_extensions_warn_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("no extension") << "README"
                                      << "";
        QTest::newRow("only a leading dot") << ".hidden"
                                            << "";
        QTest::newRow("doc") << "lesson.doc"
                             << ".doc";
        QTest::newRow("rtf in upper case") << "lesson.RTF"
                                           << ".rtf";
        QTest::newRow("markdown") << "notes.final.md"
                                  << ".md";
    }
    void unsupported_extensions_warn() {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QWidget parent;
        const QString path = write_lesson(dir_, name, "text");
        QCOMPARE(LessonFileReader::read(path, &parent), QString());
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].icon, UserDialogs::Icon::Warning);
        QCOMPARE(boxes[0].title, "Warning");
        QCOMPARE(boxes[0].text, "Unsupported file format: " + extension +
                                    ". Please use .txt, .docx, .odt, or .pdf files.");
        QCOMPARE(boxes[0].parent, &parent);
    }
};

QTEST_MAIN(TestLessonFileReader)
#include "test_lesson_file_reader.moc"
