#include "BidirectionalControls.h"
#include "ChildrenOfTest.h"
#include "FailingDevice.h"
#include "HostileLessons.h"
#include "LessonReaderEntry.h"
#include "LessonTextLimit.h"
#include "PdfDocumentReader.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

QString read_pdf(QIODevice& device) {
    QString text;
    QString error;
    return quorvane_read_pdf_text(&device, &text, &error) ? text : "failed: " + error;
}

// A PDF made here, with lines of tiny text on each page.
QByteArray pdf_of_pages(const QList<QStringList>& pages) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.setFont(QFont("DejaVu Sans", 1));
    for (qsizetype page = 0; page < pages.size(); ++page) {
        if (page > 0)
            writer.newPage();
        for (qsizetype line = 0; line < pages[page].size(); ++line)
            painter.drawText(QPointF(0, 20 * (line + 1)), pages[page][line]);
    }
    painter.end();
    return buffer.data();
}

QString read_pdf_bytes(const QByteArray& pdf) {
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    return read_pdf(buffer);
}

qsizetype edit_distance(const QString& from, const QString& to) {
    std::vector<qsizetype> previous(to.size() + 1);
    std::vector<qsizetype> current(to.size() + 1);
    for (qsizetype j = 0; j <= to.size(); ++j)
        previous[j] = j;
    for (qsizetype i = 1; i <= from.size(); ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= to.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1)});
        std::swap(previous, current);
    }
    return previous[to.size()];
}

bool has_bidi_formatting(const QString& text) {
    return std::any_of(text.begin(), text.end(), &BidirectionalControls::contains);
}

QString file_text(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(path));
    return QString::fromUtf8(file.readAll()).trimmed();
}

} // namespace

class TestPdfReader : public QObject {
    Q_OBJECT

private slots:
    void page_text_as_the_lesson_takes_it_data() {
        QTest::addColumn<QString>("page_text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bidirectional formatting left out")
            << QString::fromUtf8("\u202Bمرحبا\u202C \u202A100\u202C \u200E\u200F\u202D\u202E"
                                 "\u2066\u2067\u2068\u2069\u061Cx")
            << QString::fromUtf8("مرحبا 100 x");
        QTest::newRow("column padding") << "  first    line   \n      second\n   "
                                        << "first line\nsecond\n";
        QTest::newRow("marks apart from their letter")
            << QString::fromUtf8("\u064E\u0628 \u064F\n\u064E\u064Fx")
            << QString::fromUtf8("\u0628\nx");
        QTest::newRow("marks composed with their letter")
            << QString::fromUtf8("cafe\u0301 \u0628\u064E")
            << QString::fromUtf8("caf\u00E9 \u0628\u064E");
    }
    void page_text_as_the_lesson_takes_it() {
        QFETCH(QString, page_text);
        QFETCH(QString, expected);
        QCOMPARE(PdfDocumentReader::lesson_page_text(page_text), expected);
    }

    void right_to_left_lesson_as_close_as_pdftotext() {
        const QString pdf = QFINDTESTDATA("lessons/arabic.pdf");
        const QString source = file_text(QFINDTESTDATA("lessons/arabic.txt"));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = read_pdf(file).trimmed();
        QVERIFY(!has_bidi_formatting(text));
        QCOMPARE(text, text.normalized(QString::NormalizationForm_C));

        QProcess pdftotext;
        children_of_test::tie(pdftotext);
        pdftotext.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
        QVERIFY(pdftotext.waitForFinished(30000));
        const QString floor = QString::fromUtf8(pdftotext.readAllStandardOutput()).trimmed();
        QVERIFY(!floor.isEmpty());
        const qsizetype distance = edit_distance(text, source);
        const qsizetype floor_distance = edit_distance(floor, source);
        qInfo("edits from the source: %lld read, %lld by pdftotext", qint64(distance),
              qint64(floor_distance));
        QVERIFY(distance <= floor_distance);
    }

    // Poppler reads a seekable file as it goes, pages and all, and takes a failed read for the
    // end of the data.
    void a_file_failing_as_it_is_read_data() {
        QTest::addColumn<int>("percent");
        for (const int percent : {10, 50, 90})
            QTest::addRow("after %d%% of its size", percent) << percent;
    }
    void a_file_failing_as_it_is_read() {
        QFETCH(int, percent);
        const QByteArray pdf = pdf_of_pages(QList<QStringList>(20, QStringList(20, "some words")));
        FailingDevice device(pdf, pdf.size() * percent / 100, "disk unplugged",
                             FailingDevice::Access::random);
        QCOMPARE(read_pdf(device), "failed: Cannot read the file: disk unplugged");
    }

    // A page that the page tree lists but the file does not hold is named by its number.
    void a_missing_page_is_named() {
        const QByteArray pdf = hostile_lessons::pdf_of_objects(
            {"<< /Type /Catalog /Pages 2 0 R >>",
             "<< /Type /Pages /MediaBox [0 0 612 792] /Count 2 /Kids [3 0 R 4 0 R] >>",
             "<< /Type /Page /Parent 2 0 R >>"});
        QCOMPARE(read_pdf_bytes(pdf), "failed: Cannot read page 2 of the PDF document");
    }

    void page_bound() {
        using hostile_lessons::many_pages_pdf;
        QCOMPARE(read_pdf_bytes(many_pages_pdf(PdfDocumentReader::max_pages)).count("word"),
                 PdfDocumentReader::max_pages);
        QCOMPARE(read_pdf_bytes(many_pages_pdf(PdfDocumentReader::max_pages + 1)),
                 "failed: The lesson is too long: the PDF document has more than 2,000 pages. "
                 "Please use a shorter lesson.");
    }

    void text_bound() {
        // 1,150,000 letters over 23 pages.
        const QList<QStringList> pages(23, QStringList(200, QString(250, 'a')));
        QCOMPARE(read_pdf_bytes(pdf_of_pages(pages)),
                 "failed: " + LessonTextLimit::too_long_text());
    }
};

QTEST_MAIN(TestPdfReader)
#include "test_pdf_reader.moc"
