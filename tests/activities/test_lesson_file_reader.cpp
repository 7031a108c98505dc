/*
 * Tests LessonFileReader::read end to end on lesson files written into a temporary folder,
 * checking either the text it returns or the icon, title and text of the problem it reports. It
 * also tests PlainTextReader::read directly on in-memory devices. Inputs come from fixture files,
 * PDFs drawn with QPdfWriter and hostile documents built by hostile_lessons, plus FIFOs, folders
 * and oversized files for refusals made before parsing. Several tests build a ReaderLimits value
 * that lives through the test body, and use lesson_reader_children() to watch reader processes
 * appear and vanish. failure_text turns a failing call into its message, so that message can be
 * compared like any other text.
 */
#include "DeviceReader.h"
#include "FailingDevice.h"
#include "FailureText.h"
#include "HostileLessons.h"
#include "LessonFileReader.h"
#include "LessonReaderChildren.h"
#include "LessonTextLimit.h"
#include "PlainTextReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The exact text expected for empty or blank text files, a lone byte-order mark, and a PDF whose
// pages carry no text.
const QString no_readable_text = QStringLiteral("The lesson file contains no readable text.");

// Returns the full path of the written file. A failed open or a short write ends the whole run
// with qFatal, because every later comparison would rest on a missing or truncated lesson.
QString write_lesson(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(dir.path()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// QFINDTESTDATA looks the fixture up beside the test sources or binary. A fixture that cannot be
// opened aborts the run instead of yielding an empty lesson.
QByteArray fixture_bytes(const QString& name) {
    QFile file(QFINDTESTDATA("lessons/" + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    return file.readAll();
}

// Pages drawn by draw_page, one call per page.
QByteArray pdf_of(int pages, const std::function<void(QPainter&, int)>& draw_page) {
    // The PDF goes into an in-memory buffer, so buffer.data() holds the whole document once the
    // painter has ended.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.setFont(QFont("DejaVu Sans", 14));
    for (int page = 0; page < pages; ++page) {
        // A new page is started before every page except the first, so pages == 3 yields exactly
        // three pages.
        if (page > 0)
            writer.newPage();
        draw_page(painter, page);
    }
    // The document is complete only after the painter ends; reading the buffer before this would
    // return an unfinished PDF.
    painter.end();
    return buffer.data();
}

// Three pages, the second without any text.
QByteArray three_page_pdf() {
    // Page 1 gets only a rectangle, and the rows that read this PDF expect "Page one\n\nPage
    // three", so the textless page adds no line of its own.
    return pdf_of(3, [](QPainter& painter, int page) {
        if (page == 1)
            painter.drawRect(QRectF(200, 200, 800, 800));
        else
            painter.drawText(QPointF(200, 400), page == 0 ? "Page one" : "Page three");
    });
}

QByteArray blank_pdf() {
    // Both pages hold only a rectangle, so the reader finds no text at all and must report no
    // readable text.
    return pdf_of(2, [](QPainter& painter, int) { painter.drawRect(QRectF(200, 200, 80, 80)); });
}

// Folds either outcome into one string so QCOMPARE shows a problem's text on a mismatch; the
// "problem: " prefix keeps it apart from text that was really read.
QString text_of(const LessonReading& reading) {
    if (const LessonReading::Problem* problem = reading.problem())
        return "problem: " + problem->text;
    return *reading.text();
}

void check_problem(const LessonReading& reading, UserDialogs::Icon icon, const QString& title,
                   const QString& text) {
    // When text came back where a problem was expected, QVERIFY2 prints that text as the failure
    // message.
    QVERIFY2(reading.problem(), qPrintable(text_of(reading)));
    QCOMPARE(reading.problem()->icon, icon);
    QCOMPARE(reading.problem()->title, title);
    QCOMPARE(reading.problem()->text, text);
}

QString text_or_failure(QIODevice& device) {
    QString text;
    // failure_text returns "no failure" when the call succeeds, and in that case the text captured
    // by the lambda is returned.
    const QString failure = failure_text([&] { text = PlainTextReader::read(device); });
    return failure == "no failure" ? text : failure;
}

// A stream of one byte for ever, counting what was taken from it.
class EndlessDevice : public QIODevice {
public:
    // Opened on construction so the first read works. Reports itself as sequential, so a reader
    // can learn no size and has to stop on its own.
    explicit EndlessDevice(char byte)
        : byte_(byte) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    // Total bytes handed out so far; text_stops_at_the_bound uses it to show how far the reader
    // went.
    qint64 taken = 0;

protected:
    // Fills every requested byte and never returns 0, so the stream has no end. taken grows by
    // max_size on each call.
    qint64 readData(char* data, qint64 max_size) override {
        std::memset(data, byte_, size_t(max_size));
        taken += max_size;
        return max_size;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    char byte_;
};

// A stream that hands out its bytes one at a time.
class OneByteDevice : public QIODevice {
public:
    // Unbuffered keeps QIODevice from reading ahead, so each read reaches readData and gets at
    // most one byte.
    explicit OneByteDevice(QByteArray bytes)
        : bytes_(std::move(bytes)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max_size) override {
        // Returns 0 once every byte has been handed out, or when the caller asks for nothing.
        if (offset_ == bytes_.size() || max_size == 0)
            return 0;
        *data = bytes_[offset_++];
        return 1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    // Index of the next byte to hand out.
    qsizetype offset_ = 0;
};

} // namespace

class TestLessonFileReader : public QObject {
    Q_OBJECT

private:
    // Shared by every test slot; QTemporaryDir removes it with its contents when the test object
    // is destroyed.
    QTemporaryDir dir_;

    // Builds a path without creating the file, for tests that need it missing or made as a FIFO or
    // a folder.
    QString path_in_dir(const QString& name) const { return QDir(dir_.path()).filePath(name); }

private slots:
    // A failure here stops every later test from running, since all of them write into dir_.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Each *_data slot defines rows for the slot of the same name without the suffix, and Qt Test
    // runs that slot once per row. Here the extensions vary in case, so the reader must match them
    // regardless of case.
    void reads_lessons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("utf-8") << "a.txt" << QByteArray("Gr\xc3\xbc\xc3\x9f Gott") << "Grüß Gott";
        QTest::newRow("upper-case extension") << "b.TXT" << QByteArray("one") << "one";
        // CRLF and a lone CR each become one "\n", so "c\n\r\nd" gives "c\n\nd".
        QTest::newRow("crlf and lone cr")
            << "c.txt" << QByteArray("a\r\nb\rc\n\r\nd") << "a\nb\nc\n\nd";
        // The byte-order mark is not stripped; it comes out as U+FEFF at the start of the text.
        QTest::newRow("byte-order mark kept")
            << "d.txt" << QByteArray("\xef\xbb\xbfhi") << QString(QChar(0xfeff)) + "hi";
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
    void reads_lessons() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(text_of(LessonFileReader::read(write_lesson(dir_, name, bytes))), expected);
    }

    void lessons_without_readable_text_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << "e.Txt" << QByteArray();
        // Spaces, tabs and line ends alone count as no readable text, just like an empty file.
        QTest::newRow("blank") << "blank.txt" << QByteArray(" \n\t\r\n ");
        QTest::newRow("byte-order mark only") << "bom.txt" << QByteArray("\xef\xbb\xbf");
        QTest::newRow("byte-order mark and blanks")
            << "bom2.txt" << QByteArray("\xef\xbb\xbf \r\n");
        QTest::newRow("pdf without text") << "blank.pdf" << blank_pdf();
    }
    void lessons_without_readable_text() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        check_problem(LessonFileReader::read(write_lesson(dir_, name, bytes)),
                      UserDialogs::Icon::Warning, "Warning", no_readable_text);
    }

    void failures_are_problems_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // Latin-1 text, a sequence cut off at the end and an encoded surrogate all give this same
        // message.
        const QString not_utf8 = "Error reading lesson file: The file is not valid UTF-8 text";
        QTest::newRow("latin-1") << "l.txt" << QByteArray("caf\xe9") << not_utf8;
        QTest::newRow("cut sequence at the end") << "c.txt" << QByteArray("ab\xe2\x82") << not_utf8;
        QTest::newRow("encoded surrogate") << "s.txt" << QByteArray("\xed\xa0\x80") << not_utf8;
        // %1 is filled with the real path in failures_are_problems, since the path depends on the
        // temporary folder.
        QTest::newRow("missing txt")
            << "gone.txt" << QByteArray()
            << "Error reading lesson file: Cannot open %1: No such file or directory";
        QTest::newRow("docx not an archive")
            << "plain.docx" << QByteArray("plain text")
            << "Error reading lesson file: Not a readable Word document: Cannot open the "
               "archive: Not a zip archive";
        // A Word archive under an .odt name: the extension picks the reader, so the OpenDocument
        // reader looks for content.xml and does not find it.
        QTest::newRow("odt without content")
            << "other.odt" << fixture_bytes("paragraphs.docx")
            << "Error reading lesson file: Not a readable OpenDocument file: Damaged archive: it "
               "has no entry content.xml";
        QTest::newRow("missing docx")
            << "gone.docx" << QByteArray()
            << "Error reading lesson file: Cannot open %1: No such file or directory";
        // PDF failures carry "Failed to read PDF file: " as their prefix, while the text and
        // archive formats use "Error reading lesson file: ".
        QTest::newRow("damaged pdf")
            << "damaged.pdf" << QByteArray("%PDF-1.4\nno objects at all")
            << "Failed to read PDF file: The file is not a PDF document or is damaged";
        QTest::newRow("encrypted pdf") << "locked.pdf" << fixture_bytes("encrypted.pdf")
                                       << "Failed to read PDF file: The PDF document is encrypted";
        QTest::newRow("missing pdf")
            << "gone.pdf" << QByteArray()
            << "Failed to read PDF file: Cannot open %1: No such file or directory";
    }
    void failures_are_problems() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        // Rows whose name starts with "gone" are never written, so the file is missing when read.
        const QString path =
            name.startsWith("gone") ? path_in_dir(name) : write_lesson(dir_, name, bytes);
        check_problem(LessonFileReader::read(path), UserDialogs::Icon::Critical, "Error",
                      expected.arg(path));
    }

    void unsupported_extensions_warn_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        // The extension is taken from the last dot and reported in lower case: "notes.final.md"
        // gives ".md", "lesson.RTF" gives ".rtf", and ".hidden" counts as having none.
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
        check_problem(LessonFileReader::read(write_lesson(dir_, name, "text")),
                      UserDialogs::Icon::Warning, "Warning",
                      "Unsupported file format: " + extension +
                          ". Please use .txt, .docx, .odt, or .pdf files.");
    }

    // A FIFO or a folder under a lesson's name is refused at once; a FIFO without a writer
    // would otherwise hold the reader for ever.
    void only_regular_files_are_read_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fifo");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("fifo as txt") << "fifo.txt" << true << "Error reading lesson file: ";
        QTest::newRow("fifo as docx") << "fifo.docx" << true << "Error reading lesson file: ";
        QTest::newRow("fifo as pdf") << "fifo.pdf" << true << "Failed to read PDF file: ";
        QTest::newRow("folder as odt") << "folder.odt" << false << "Error reading lesson file: ";
    }
    void only_regular_files_are_read() {
        QFETCH(QString, name);
        QFETCH(bool, fifo);
        QFETCH(QString, prefix);
        const QString path = path_in_dir(name);
        const QByteArray native = QFile::encodeName(path);
        // Either call leaves something at the path that exists but is not a regular file.
        QVERIFY(fifo ? ::mkfifo(native.constData(), 0600) == 0 : QDir().mkdir(path));
        // The read runs on another thread so that a reader blocked opening the FIFO cannot hang
        // the test thread; it gets 10 seconds to answer.
        auto reading = std::async(std::launch::async, [&] { return LessonFileReader::read(path); });
        const bool answered =
            reading.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!answered) // let a blocked reader go, so the failure ends the test
            ::close(::open(native.constData(), O_WRONLY | O_NONBLOCK));
        QVERIFY(answered);
        // get() is reached only after the answer was verified, so it does not block.
        check_problem(reading.get(), UserDialogs::Icon::Critical, "Error",
                      prefix + "Cannot open " + path + ": it is not a regular file");
    }

    // A 199 MB text is refused once its first million characters are read, without reading on.
    void a_huge_text_file_is_refused_by_its_text() {
        const QString path = path_in_dir("huge.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize fills the file with zero bytes. Each zero byte is valid UTF-8, so the refusal is
        // about length and not encoding.
        QVERIFY(file.resize(qint64(199) * 1024 * 1024));
        file.close();
        check_problem(LessonFileReader::read(path), UserDialogs::Icon::Critical, "Error",
                      "Error reading lesson file: " + LessonTextLimit::too_long_text());
    }

    void files_past_the_size_bound_are_refused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("txt") << "large.txt"
                             << "Error reading lesson file: ";
        QTest::newRow("docx") << "large.docx"
                              << "Error reading lesson file: ";
        QTest::newRow("odt") << "large.odt"
                             << "Error reading lesson file: ";
        QTest::newRow("pdf") << "large.pdf"
                             << "Failed to read PDF file: ";
    }
    void files_past_the_size_bound_are_refused() {
        QFETCH(QString, name);
        QFETCH(QString, prefix);
        const QString path = path_in_dir(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte past DeviceReader::max_file_bytes. Every format gives the same message and only
        // the prefix differs.
        QVERIFY(file.resize(DeviceReader::max_file_bytes + 1));
        file.close();
        check_problem(LessonFileReader::read(path), UserDialogs::Icon::Critical, "Error",
                      prefix + "The file is larger than 200 MB");
        // Removes the large file so it does not stay in dir_ while later tests run.
        QFile::remove(path);
    }

    // Each bound holds whatever a document holds: it is refused by a check before any parser
    // runs, or by the limits of the process that reads it.
    void hostile_documents_are_refused_data() {
        using namespace hostile_lessons;
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        const QString error = "Error reading lesson file: ";
        QTest::newRow("pdf of a million nested form drawings")
            << "forms.pdf" << nested_form_pdf(6, 10)
            << "Failed to read PDF file: " + lesson_reader_too_long_text;
        QTest::newRow("docx of elements that never close")
            << "unclosed.docx" << unclosed_docx(100'000)
            << error + "The Word document nests its elements more than 512 deep";
        QTest::newRow("odt of nested paragraphs")
            << "nested.odt" << nested_odt(100'000)
            << error + "The OpenDocument file nests its elements more than 512 deep";
        QTest::newRow("docx whose end record lists 60,000 entries")
            << "listed.docx" << archive_listing(60'000)
            << error + "Not a readable Word document: Damaged archive: it lists more than 10,000 "
                       "entries";
        QTest::newRow("odt whose ZIP64 end record lists 4 million entries")
            << "listed.odt" << archive_listing(4'000'000, "content.xml")
            << error + "Not a readable OpenDocument file: Damaged archive: it lists more than "
                       "10,000 entries";
        const QString attributes =
            error + "The Word document has an element with more than 1,000 attributes";
        QTest::newRow("docx element of 100,000 attributes")
            << "attributes.docx" << many_attributes_docx(100'000) << attributes;
        QTest::newRow("docx element of 100,000 namespace declarations")
            << "namespaces.docx" << many_attributes_docx(100'000, true) << attributes;
    }
    void hostile_documents_are_refused() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        // The limits value lives until the end of the test body, so the read below runs under it,
        // with the address space left at its default.
        const ReaderLimits limits({1, LessonReaderChild::default_limits.address_space_bytes, 600});
        check_problem(LessonFileReader::read(write_lesson(dir_, name, bytes)),
                      UserDialogs::Icon::Critical, "Error", expected);
        // After a refusal no reader process may be left behind.
        QVERIFY(lesson_reader_children().isEmpty());
    }

    // A reading that needs more memory than its process may have is refused as such. The limit
    // here lets a small document be read but not a token of several megabytes: the small one
    // needs 72 MiB of address space with Debian 12's libraries and 75 with Debian 13's, the
    // token more than 120, so the limit lies halfway, with a margin either side.
    void a_reading_past_its_memory_is_refused() {
#if defined(QUORVANE_ADDRESS_SANITIZER)
        QSKIP("The sanitizer's shadow memory leaves no address space to bound");
#endif
        // The second value, 96 << 20 bytes, is 96 MiB, which lies between the small document's
        // roughly 75 MiB and the token's more than 120.
        const ReaderLimits limits({15, qint64(96) << 20, 600});
        QCOMPARE(text_of(LessonFileReader::read(
                     write_lesson(dir_, "small.docx", fixture_bytes("paragraphs.docx")))),
                 "Alpha beta\n\nTab\there\nnext line");
        // 8 << 20 lowercase letters with no spaces or markup, so the document holds one 8 MiB
        // word. A fixed starting state makes each run build the same document.
        QByteArray letters(8 << 20, Qt::Uninitialized);
        quint32 state = 1;
        for (char& letter : letters) {
            state = state * 1103515245 + 12345;
            letter = char('a' + (state >> 16) % 26);
        }
        const QByteArray docx = hostile_lessons::document_archive(
            "word/document.xml",
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
            "<w:body><w:p><w:r><w:t>" +
                letters + "</w:t></w:r></w:p></w:body></w:document>");
        // The same limits that let the small document through must refuse this one with the
        // out-of-memory text.
        check_problem(LessonFileReader::read(write_lesson(dir_, "token.docx", docx)),
                      UserDialogs::Icon::Critical, "Error",
                      "Error reading lesson file: " + lesson_reader_out_of_memory_text);
    }

    // A reader that dies, whether killed or crashed, leaves the box and nothing half-read.
    void a_reader_that_dies_data() {
        QTest::addColumn<int>("signal");
        // Each signal, whether a kill, a crash, an abort or a termination, must give the same died
        // text.
        QTest::newRow("killed") << SIGKILL;
        QTest::newRow("segmentation fault") << SIGSEGV;
        QTest::newRow("aborted") << SIGABRT;
        QTest::newRow("terminated") << SIGTERM;
    }
    void a_reader_that_dies() {
        QFETCH(int, signal);
        const ReaderLimits limits(
            {120, LessonReaderChild::default_limits.address_space_bytes, 600});
        const QString path = write_lesson(dir_, "dies.pdf", hostile_lessons::endless_pdf());
        auto reading = std::async(std::launch::async, [&] { return LessonFileReader::read(path); });
        // Polls for up to 20000 ms until exactly one reader process exists, so the signal below
        // has a target.
        QTRY_COMPARE_WITH_TIMEOUT(lesson_reader_children().size(), 1, 20000);
        // kill returns 0 once the signal is delivered to that process.
        QCOMPARE(::kill(lesson_reader_children().front(), signal), 0);
        QCOMPARE(reading.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        check_problem(reading.get(), UserDialogs::Icon::Critical, "Error",
                      "Failed to read PDF file: " + lesson_reader_died_text);
    }

    // Stopped from another thread, a reading ends at once and its process with it.
    void a_stopped_reading_ends() {
        const ReaderLimits limits(
            {120, LessonReaderChild::default_limits.address_space_bytes, 600});
        const QString path = write_lesson(dir_, "stopped.pdf", hostile_lessons::endless_pdf());
        // stop() is called on the test thread while read runs on the async thread with a pointer
        // to this object.
        LessonReadingStop stop;
        auto reading =
            std::async(std::launch::async, [&] { return LessonFileReader::read(path, &stop); });
        QTRY_COMPARE_WITH_TIMEOUT(lesson_reader_children().size(), 1, 20000);
        stop.stop();
        QCOMPARE(reading.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        // Any problem is accepted here; the test checks only that the reading ended and that its
        // process is gone.
        QVERIFY(reading.get().problem());
        QVERIFY(lesson_reader_children().isEmpty());
    }

    void text_stops_at_the_bound() {
        // The device is passed through a plain QIODevice reference, the type PlainTextReader::read
        // receives.
        EndlessDevice endless('a');
        QIODevice& device = endless;
        QCOMPARE(failure_text([&] { PlainTextReader::read(device); }),
                 LessonTextLimit::too_long_text());
        // The reader may overrun the bound by at most 1 MiB of chunked reads, instead of consuming
        // the endless stream.
        QVERIFY2(endless.taken <= LessonTextLimit::max_characters + (qint64(1) << 20),
                 qPrintable(QString::number(endless.taken)));
    }

    // The bound counts UTF-16 units after the line ends are joined.
    void text_bound_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // Worked cases: bound ASCII bytes give bound units and pass. Two-byte characters take 2 ×
        // bound bytes yet only bound units and pass. bound / 2 four-byte characters count as bound
        // units; one more letter or character tips the text past the bound. Each 11-byte
        // "abcdefghi\r\n" becomes 10 units.
        const qsizetype bound = LessonTextLimit::max_characters;
        const QString too_long = LessonTextLimit::too_long_text();
        QTest::newRow("at the bound") << QByteArray(bound, 'a') << QString(bound, 'a');
        QTest::newRow("one past the bound") << QByteArray(bound + 1, 'a') << too_long;
        QTest::newRow("two-byte characters at the bound")
            << QByteArray("\xc3\xa9").repeated(bound) << QString(bound, QChar(0xe9));
        QTest::newRow("two-byte characters past the bound")
            << QByteArray("\xc3\xa9").repeated(bound + 1) << too_long;
        // A character beyond 16 bits counts two units of the bound.
        QTest::newRow("emoji at the bound") << QByteArray("\xf0\x9f\x98\x80").repeated(bound / 2)
                                            << QStringLiteral("😀").repeated(bound / 2);
        QTest::newRow("CJK beyond 16 bits one past the bound")
            << QByteArray("\xf0\xa0\x80\x80").repeated(bound / 2) + "a" << too_long;
        QTest::newRow("math letters one past the bound")
            << QByteArray("\xf0\x9d\x90\x80").repeated(bound / 2 + 1) << too_long;
        QTest::newRow("crlf lines at the bound") << QByteArray("abcdefghi\r\n").repeated(bound / 10)
                                                 << QString("abcdefghi\n").repeated(bound / 10);
    }
    void text_bound() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        // Each row runs on a QBuffer and on a FailingDevice holding the same bytes. The
        // FailingDevice fails only one byte past its data, so it never fails, and both must give
        // the same result.
        for (const bool sequential : {false, true}) {
            FailingDevice stream(bytes, bytes.size() + 1, "never");
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QCOMPARE(text_or_failure(sequential ? static_cast<QIODevice&>(stream) : buffer),
                     expected);
        }
    }

    // Read one byte at a time, as a pipe may hand them: characters and line ends cut between
    // two reads come out whole.
    void text_across_reads_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three- and four-byte characters")
            << QByteArray("a\xe2\x82\xac b\xf0\x9f\x8c\xb1") << "a€ b🌱";
        QTest::newRow("crlf, lone cr, cr cr lf")
            << QByteArray("a\r\nb\rc\r\r\nd") << "a\nb\nc\n\nd";
        QTest::newRow("byte-order marks kept") << QByteArray("\xef\xbb\xbf"
                                                             "a\xef\xbb\xbf")
                                               << QString(QChar(0xfeff)) + "a" + QChar(0xfeff);
        QTest::newRow("cut character at the end")
            << QByteArray("ab\xe2\x82") << "The file is not valid UTF-8 text";
        QTest::newRow("lone continuation byte") << QByteArray("a\x82"
                                                              "b")
                                                << "The file is not valid UTF-8 text";
    }
    void text_across_reads() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        // OneByteDevice cuts every multi-byte character and every CRLF between two reads, while
        // the QBuffer hands everything over at once; both must agree. For example, "c\r\r\nd" is a
        // lone CR and then a CRLF, giving "c\n\nd".
        OneByteDevice one_byte(bytes);
        QCOMPARE(text_or_failure(one_byte), expected);
        QBuffer whole;
        whole.setData(bytes);
        whole.open(QIODevice::ReadOnly);
        QCOMPARE(text_or_failure(whole), expected);
    }

    void plain_text_device_failing_half_way() {
        // The device fails at byte 1000 of 4096, and the reader passes its message on after
        // "Cannot read the file: ".
        FailingDevice device(QByteArray(4096, 'a'), 1000, "disk unplugged");
        QCOMPARE(failure_text([&] { PlainTextReader::read(device); }),
                 "Cannot read the file: disk unplugged");
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because this Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestLessonFileReader)
#include "test_lesson_file_reader.moc"
