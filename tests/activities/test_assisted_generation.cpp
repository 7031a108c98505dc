/*
 * Tests how each assisted editor kind starts and carries out a generation: the lesson is read on a
 * thread behind a busy dialog, a prompt goes to a stub proxy, and the answer is written into the
 * editor. It also covers refusals, errors, closed editors and quitting. Readings go by default
 * through held_entry, which blocks each one until the test releases it. RealReader switches to the
 * real reader program for readings that must never end on their own. Tests wait with
 * wait_until_idle, then check the boxes shown, and cleanup requires every box and queued answer to
 * be consumed.
 */
#include "AssistedWidgets.h"
#include "BoxChecks.h"
#include "DocumentReaderLibrary.h"
#include "HostileJson.h"
#include "HostileLessons.h"
#include "LessonReaderChildren.h"
#include "LessonTextLimit.h"
#include "QuestionGenerator.h"
#include "StubProxyEntry.h"
#include "UserDialogs.h"

#include <QFile>
#include <QFloat16>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>

#include <sys/stat.h>

using namespace assisted_widgets;

namespace {

// Returned by every held reading and written by most tests as the lesson, so a prompt that
// contains it shows the lesson reached the request.
const QString sample_lesson = QStringLiteral("Plants turn light into sugar.\nLeaves hold it.");

// Sets every count the class reads to a value other than its default, and returns the prompt its
// builder must send for these counts.
struct CountCase {
    // Moves each count control away from its default, so a builder fed the defaults would produce
    // a different prompt.
    std::function<void(ActivityWidget&)> set_counts;
    // Calls the kind's builder directly with the same counts. The stub proxy then records that
    // prompt, which the test compares with the one the editor sent.
    std::function<void(const GenerationInputs&)> call_builder;
};

// "French" matches the language set in initTestCase; the fields after the language keep their
// defaults.
GenerationInputs expected_inputs(const QString& instructions) {
    return {sample_lesson, instructions, QStringLiteral("French")};
}

// Any name not matched below falls through to the mark_words case.
CountCase count_case(const QString& name) {
    if (name == "crossword")
        return {[](ActivityWidget& w) { static_cast<CrosswordWidget&>(w).num_words->setValue(7); },
                [](const GenerationInputs& in) {
                    QuestionGenerator::generate_crossword_questions(
                        in.lesson_text, in.instructions, 7, in.language, in.proxy_address);
                }};
    if (name == "dialog_cards")
        return {
            [](ActivityWidget& w) { static_cast<DialogCardsWidget&>(w).num_cards->setValue(4); },
            [](const GenerationInputs& in) {
                QuestionGenerator::generate_dialog_card_questions(in.lesson_text, in.instructions,
                                                                  4, in.language, in.proxy_address);
            }};
    if (name == "true_false")
        return {
            [](ActivityWidget& w) { static_cast<TrueFalseWidget&>(w).num_questions->setValue(6); },
            [](const GenerationInputs& in) {
                QuestionGenerator::generate_true_false_questions(in.lesson_text, in.instructions, 6,
                                                                 in.language, in.proxy_address);
            }};
    if (name == "drag_words")
        return {[](ActivityWidget& w) {
                    auto& editor = static_cast<DragWordsWidget&>(w);
                    editor.num_words->setValue(9);
                    // Distractors set to 0, which the drag_words builder call below passes as its
                    // second count.
                    editor.num_distractors->setValue(0);
                },
                [](const GenerationInputs& in) {
                    QuestionGenerator::generate_drag_words_questions(
                        in.lesson_text, in.instructions, 9, 0, in.language, in.proxy_address);
                }};
    if (name == "fill_blanks")
        return {
            [](ActivityWidget& w) { static_cast<FillBlanksWidget&>(w).num_blanks->setValue(12); },
            [](const GenerationInputs& in) {
                QuestionGenerator::generate_fill_blanks_questions(
                    in.lesson_text, in.instructions, 12, in.language, in.proxy_address);
            }};
    if (name == "find_words")
        return {[](ActivityWidget& w) { static_cast<FindWordsWidget&>(w).num_words->setValue(3); },
                [](const GenerationInputs& in) {
                    QuestionGenerator::generate_find_words_questions(
                        in.lesson_text, in.instructions, 3, in.language, in.proxy_address);
                }};
    if (name == "single_choice_set")
        return {[](ActivityWidget& w) {
                    static_cast<SingleChoiceSetWidget&>(w).num_questions->setValue(2);
                },
                [](const GenerationInputs& in) {
                    QuestionGenerator::generate_single_choice_questions(
                        in.lesson_text, in.instructions, 2, in.language, in.proxy_address);
                }};
    if (name == "multiple_choice")
        return {[](ActivityWidget& w) {
                    auto& editor = static_cast<MultipleChoiceWidget&>(w);
                    editor.num_questions->setValue(2);
                    // The second panel gets 6 choices while the first keeps its default, which the
                    // expected configuration gives as 4.
                    editor.question_widgets[1].widget->num_choices_spinbox->setValue(6);
                },
                [](const GenerationInputs& in) {
                    EnhancedMultipleChoiceWidget::_generate_multiple_choice_questions_with_config(
                        in.lesson_text, in.instructions,
                        Json::parse(R"([{"question_number": 1, "num_choices": 4},
                                        {"question_number": 2, "num_choices": 6}])"),
                        in.language, in.proxy_address);
                }};
    return {[](ActivityWidget& w) { static_cast<MarkWordsWidget&>(w).num_words->setValue(8); },
            [](const GenerationInputs& in) {
                QuestionGenerator::generate_mark_words_content(in.lesson_text, in.instructions, 8,
                                                               in.language, in.proxy_address);
            }};
}

// The text that each kind's error box puts before the reason; at() throws std::out_of_range for an
// unknown kind.
QString profile_error_prefix(const QString& name) {
    static const std::map<QString, QString> prefixes{
        {"crossword", "Error generating questions: "},
        {"dialog_cards", "Error generating cards: "},
        {"true_false", "Error generating questions: "},
        {"drag_words", "Error generating exercise: "},
        {"fill_blanks", "Error generating exercise: "},
        {"find_words", "Error generating exercise: "},
        {"single_choice_set", "Error generating questions: "},
        {"multiple_choice", "Error generating questions: "},
        {"mark_words", "Error generating content: "}};
    return prefixes.at(name);
}

// Polls for up to ten seconds until neither a read thread nor an AI thread exists and no answer is
// still being written.
void wait_until_idle(AssistedFrame& frame) {
    QTRY_VERIFY_WITH_TIMEOUT(!frame.read_thread && !frame.ai_thread && !frame.filling_answer(),
                             10000);
}

// Reads every document in the module's place: holds each reading until the test lets it go.
struct HeldReader {
    // Each release() lets exactly one held reading go on.
    QSemaphore release;
    // Atomic because held_entry increments it on the reading thread while the test reads it on the
    // main thread.
    std::atomic<int> started{0};
};

// A function-local static, so that held_entry, a plain function with no captures, can reach it.
HeldReader& held_reader() {
    static HeldReader reader;
    return reader;
}

// Ignores the document and its error text: it counts the start, blocks until released, then gives
// sample_lesson and reports success.
bool held_entry(QIODevice*, QString* text, QString*) {
    ++held_reader().started;
    held_reader().release.acquire();
    *text = sample_lesson;
    return true;
}

// While it lives, documents are read by the lesson reader program, held to a processor time and
// a time on the clock far past any test's: a reading of endless_pdf ends only when it is
// abandoned.
class RealReader {
public:
    // Only the two bounds around the address-space one are raised; the address-space bound keeps
    // LessonReaderChild's default.
    RealReader()
        : limits_({600, LessonReaderChild::default_limits.address_space_bytes, 600}) {
        // Clearing the test entry sends readings to the reader program; the destructor puts
        // held_entry back for the tests that follow.
        DocumentReaderLibrary::use_entry_for_tests(nullptr);
    }
    ~RealReader() { DocumentReaderLibrary::use_entry_for_tests(held_entry); }
    // Not copyable, since a copy's destructor would put held_entry back a second time.
    RealReader(const RealReader&) = delete;
    RealReader& operator=(const RealReader&) = delete;

private:
    ReaderLimits limits_;
};

} // namespace

class TestAssistedGeneration : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    std::shared_ptr<Morvish> morvish;

    // Writing an existing name again replaces its contents, since many tests reuse lesson.txt.
    QString lesson_file(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // A lesson of the row's making: "fifo" makes a FIFO, "huge" a 199 MB file of text, and
    // missing.txt is never made.
    QString lesson_path(const QString& name, const QByteArray& content) {
        // Reuses any existing path, so the FIFO and the huge file are made once and then shared by
        // the rows of every kind; missing.txt is returned without being made.
        const QString path = folder.filePath(name);
        if (name == "missing.txt" || QFileInfo::exists(path))
            return path;
        // The FIFO lies in the pipe/ subfolder, which is made first; any failure stops the whole
        // run.
        if (content == "fifo" && (!QDir(folder.path()).mkpath(QFileInfo(name).path()) ||
                                  ::mkfifo(QFile::encodeName(path).constData(), 0600) != 0))
            qFatal("cannot make a FIFO");
        if (content == "huge") {
            QFile file(path);
            // resize gives 199 << 20 bytes, that is 199 × 1,048,576 = 208,666,624, without writing
            // them one by one.
            if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(199) << 20))
                qFatal("cannot make a 199 MB file");
        }
        // The marker contents "fifo" and "huge" are never written as text; any other content is
        // written through lesson_file.
        return content == "fifo" || content == "huge" ? path : lesson_file(name, content);
    }

private slots:
    void initTestCase() {
        UserDialogs::begin_test_mode();
        // Installed before any editor exists, so every reading blocks in held_entry unless a test
        // uses RealReader.
        DocumentReaderLibrary::use_entry_for_tests(held_entry);
        stub_proxy::install();
        morvish = std::make_shared<Morvish>();
        // expected_inputs relies on this stored language.
        morvish->set_language("French");
    }

    void init() {
        // Each test starts with a proxy answer of "{}", which yields the no-usable-content
        // warning, and with replies not held.
        stub_proxy::answer_text("{}");
        stub_proxy::state().holding = false;
    }

    // Every box and every queued dialog answer that a test causes must be taken by that test.
    void cleanup() {
        QVERIFY(UserDialogs::take_boxes().empty());
        QCOMPARE(UserDialogs::drop_unused_answers(), 0);
    }

    void start_refused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text"); // %1 stands for the lesson's path
        // The text a teacher reads, written out: the bound's constant must not change it unseen.
        const QString too_long = "Error reading lesson file: The lesson is too long: it holds more "
                                 "than 1,000,000 characters (about 450 pages). Please use a "
                                 "shorter lesson.";
        for (const AssistedKind& kind : assisted_kinds()) {
            const QByteArray name = kind.name.toUtf8();
            // No lesson path is set for this row, so the press only warns.
            QTest::addRow("%s no lesson file", name.data())
                << kind.name << QString() << QByteArray() << "Warning"
                << "Please select a lesson file first.";
            QTest::addRow("%s missing file", name.data())
                << kind.name << "missing.txt" << QByteArray() << "Error"
                << "Error reading lesson file: Cannot open %1: No such file or directory";
            QTest::addRow("%s empty lesson", name.data())
                << kind.name << "empty.txt" << QByteArray("") << "Warning"
                << "The lesson file contains no readable text.";
            // Only the reader's own box is expected, with no second error box after it.
            QTest::addRow("%s unsupported format, the reader's box only", name.data())
                << kind.name << "notes.md" << QByteArray("# Notes") << "Warning"
                << "Unsupported file format: .md. Please use .txt, .docx, .odt, or .pdf files.";
            QTest::addRow("%s blank lesson", name.data())
                << kind.name << "blank.txt" << QByteArray(" \n\t\r\n ") << "Warning"
                << "The lesson file contains no readable text.";
            QTest::addRow("%s invalid UTF-8", name.data())
                << kind.name << "latin1.txt" << QByteArray("caf\xe9 au lait") << "Error"
                << "Error reading lesson file: The file is not valid UTF-8 text";
            // A byte-order mark with nothing after it counts as no readable text.
            QTest::addRow("%s byte-order mark only", name.data())
                << kind.name << "bom.txt" << QByteArray("\xef\xbb\xbf") << "Warning"
                << "The lesson file contains no readable text.";
            // The path lies in pipe/, so lesson_path makes that folder before making the FIFO.
            QTest::addRow("%s FIFO", name.data())
                << kind.name << "pipe/lesson.txt" << QByteArray("fifo") << "Error"
                << "Error reading lesson file: Cannot open %1: it is not a regular file";
            QTest::addRow("%s 199 MB of text", name.data())
                << kind.name << "huge.txt" << QByteArray("huge") << "Error" << too_long;
        }
    }

    // Every refused start shows its one box, sends nothing and leaves the editor idle.
    void start_refused() {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, title);
        QFETCH(QString, text);
        auto widget = assisted_kind_named(kind).make(morvish);
        AssistedFrame& frame = frame_of(*widget);
        // An empty file name leaves the lesson unset, covering the no-lesson row.
        const QString path = file.isEmpty() ? QString() : lesson_path(file, content);
        if (!path.isEmpty())
            frame.set_lesson_file_path(path);
        // Replies counted before the press; a refused start must not add one.
        const int sent = stub_proxy::state().returned;
        frame.generate_questions(Json::object());
        wait_until_idle(frame);
        QVERIFY(!frame.loading_dialog);
        QCOMPARE(stub_proxy::state().returned.load(), sent);
        // "%1" in the expected text becomes the lesson path, for example folder/missing.txt in the
        // missing-file row.
        check_boxes_shown(title, QString(text).replace("%1", path), widget.get());
    }

    // While the lesson is read the busy dialog stands and the window's thread stays free; a
    // second press only warns.
    void reading_runs_behind_the_busy_dialog() {
        auto widget = assisted_kind_named("dialog_cards").make(morvish);
        AssistedFrame& frame = frame_of(*widget);
        // The bytes "held" are never read, since held_entry replaces the reading of every
        // document.
        frame.set_lesson_file_path(lesson_file("lesson.docx", "held"));
        const int started = held_reader().started;
        QCOMPARE(frame.generate_questions(Json::object()), QString("success"));
        // Waits until held_entry has begun, so the reading is surely in progress while the checks
        // below run.
        QTRY_COMPARE(held_reader().started.load(), started + 1);
        QVERIFY(frame.loading_dialog->isVisible());
        QCOMPARE(frame.loading_dialog->status_label->text(), "Reading the lesson file...");
        // The request thread does not exist yet because the reading has not returned.
        QVERIFY(frame.read_thread && !frame.ai_thread);

        // The second press returns nullopt and leaves the running reading alone.
        QCOMPARE(frame.generate_questions(Json::object()), std::nullopt);
        check_boxes_shown("Warning", "A generation is already running.", widget.get());

        // The released reading gives sample_lesson; the stub's "{}" reply then gives the
        // no-usable-content warning.
        held_reader().release.release();
        wait_until_idle(frame);
        QVERIFY(!frame.loading_dialog);
        QVERIFY(stub_proxy::last_prompt().contains(sample_lesson));
        check_boxes_shown("Warning", "The AI returned no usable content. Please try again.",
                          widget.get());
    }

    // An editor closed while its lesson is read leaves the reading thread to end and go by
    // itself, and nothing is shown or sent.
    void editor_destroyed_while_reading() {
        auto widget = assisted_kind_named("find_words").make(morvish);
        AssistedFrame& frame = frame_of(*widget);
        frame.set_lesson_file_path(lesson_file("lesson.odt", "held"));
        const int started = held_reader().started;
        const int sent = stub_proxy::state().returned;
        QCOMPARE(frame.generate_questions(Json::object()), QString("success"));
        QTRY_COMPARE(held_reader().started.load(), started + 1);
        // The QPointer becomes null once the thread object is deleted, which shows that it cleaned
        // itself up.
        QPointer<LessonReadThread> reading = frame.read_thread.get();
        // The editor goes away while held_entry is still blocked.
        widget.reset();
        held_reader().release.release();
        QTRY_VERIFY_WITH_TIMEOUT(reading.isNull(), 10000);
        // The reply count is unchanged, so nothing was sent after the editor was gone.
        QCOMPARE(stub_proxy::state().returned.load(), sent);
    }

    // An editor closed while its lesson is read ends the reading, and its process, at once.
    void closing_an_editor_ends_its_reading() {
        // RealReader makes the reading run in the reader program, where endless_pdf never finishes
        // by itself.
        const RealReader real_reader;
        auto widget = assisted_kind_named("mark_words").make(morvish);
        AssistedFrame& frame = frame_of(*widget);
        frame.set_lesson_file_path(lesson_file("endless.pdf", hostile_lessons::endless_pdf()));
        QCOMPARE(frame.generate_questions(Json::object()), QString("success"));
        // Waits until the reader process has started, so the close happens in the middle of a
        // reading.
        QTRY_COMPARE_WITH_TIMEOUT(lesson_reader_children().size(), 1, 20000);
        QPointer<LessonReadThread> reading = frame.read_thread.get();
        widget.reset();
        QTRY_VERIFY_WITH_TIMEOUT(reading.isNull(), 20000);
        // The reader process ended together with the reading thread.
        QVERIFY(lesson_reader_children().isEmpty());
    }

    void start_hands_values_to_builder_data() {
        QTest::addColumn<QString>("kind");
        for (const AssistedKind& kind : assisted_kinds())
            QTest::newRow(kind.name.toUtf8().data()) << kind.name;
    }

    // The counts at the moment of the press, the instructions and the stored language reach
    // the builder: the prompt sent is the one the builder makes of exactly these values.
    void start_hands_values_to_builder() {
        QFETCH(QString, kind);
        auto widget = assisted_kind_named(kind).make(morvish);
        AssistedFrame& frame = frame_of(*widget);
        const CountCase counts = count_case(kind);
        // Counts are set before the press, since the values at the moment of the press are what
        // must reach the builder.
        counts.set_counts(*widget);
        frame.set_instructions("Use short words.");
        frame.set_lesson_file_path(lesson_file("lesson.txt", sample_lesson.toUtf8()));

        QCOMPARE(frame.generate_questions(Json::object()), QString("success"));
        QVERIFY(frame.loading_dialog);
        QVERIFY(frame.loading_dialog->isVisible());
        QVERIFY(frame.read_thread);
        wait_until_idle(frame);
        // Taken before call_builder runs, because calling the builder directly sends through the
        // same stub and replaces last_prompt.
        const QString sent = stub_proxy::last_prompt();
        counts.call_builder(expected_inputs("Use short words."));
        QCOMPARE(sent, stub_proxy::last_prompt());
        QVERIFY(!frame.loading_dialog);
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u); // the empty answer's warning
        QCOMPARE(boxes[0].text, "The AI returned no usable content. Please try again.");
    }

    // The same rows, one per kind, as start_hands_values_to_builder.
    void error_path_data() { start_hands_values_to_builder_data(); }

    // A failing request closes the dialog, joins the thread and shows the class's prefix.
    void error_path() {
        QFETCH(QString, kind);
        auto widget = assisted_kind_named(kind).make(morvish);
        AssistedFrame& frame = frame_of(*widget);
        frame.set_lesson_file_path(lesson_file("lesson.txt", sample_lesson.toUtf8()));
        // The request fails with this reason, which must appear after the kind's prefix.
        stub_proxy::fail_with("proxy unreachable");
        QCOMPARE(frame.generate_questions(Json::object()), QString("success"));
        wait_until_idle(frame);
        QVERIFY(!frame.loading_dialog);
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].title, "Error");
        QCOMPARE(boxes[0].text, profile_error_prefix(kind) + "proxy unreachable");
    }

    // While a generation runs, a second press only warns: the running thread stays, and a
    // clean-up not called by its own signal neither waits for it nor drops it.
    void second_generation_while_running() {
        auto widget = assisted_kind_named("fill_blanks").make(morvish);
        AssistedFrame& frame = frame_of(*widget);
        frame.set_lesson_file_path(lesson_file("lesson.txt", sample_lesson.toUtf8()));
        stub_proxy::answer_text(R"({"task_description": "Fill it", "text_with_blanks": "*a*"})");
        // The stub holds its reply until release is called, so the AI thread stays running.
        stub_proxy::state().holding = true;
        QCOMPARE(frame.generate_questions(Json::object()), QString("success"));
        QTRY_VERIFY(frame.ai_thread);
        AIRequestThread* running = frame.ai_thread.get();
        // Waits until the dialog shows the sending status, so the request is underway before the
        // second press.
        QTRY_COMPARE(frame.loading_dialog->status_label->text(),
                     QString("Sending request to AI service..."));

        QCOMPARE(frame.generate_questions(Json::object()), std::nullopt);
        auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].title, "Warning");
        QCOMPARE(boxes[0].text, "A generation is already running.");
        QCOMPARE(frame.ai_thread.get(), running);

        // Called directly, not from the thread's signal: the dialog closes but the running thread
        // is neither waited for nor dropped.
        frame._cleanup_loading();
        QVERIFY(!frame.loading_dialog);
        QCOMPARE(frame.ai_thread.get(), running);
        QVERIFY(running->isRunning());

        // Only statuses sent after the release are counted; exactly one, "Processing response...",
        // comes before the answer is handled.
        QSignalSpy statuses(running, &AIRequestThread::status_update);
        stub_proxy::state().release.release();
        wait_until_idle(frame);
        QCOMPARE(statuses.size(), 1);
        QCOMPARE(statuses[0][0].toString(), "Processing response...");
        // The held reply's task description reaches the editor even though the dialog was closed
        // earlier.
        QCOMPARE(static_cast<FillBlanksWidget&>(*widget).task_description->toPlainText(),
                 "Fill it");
        boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].text, "Fill in the blanks exercise generated successfully!");
        // Reset so that later tests get their replies without waiting.
        stub_proxy::state().holding = false;
    }

    // An editor closed while its generation runs leaves the thread to end and go by itself.
    void editor_destroyed_while_generating() {
        auto widget = assisted_kind_named("mark_words").make(morvish);
        AssistedFrame& frame = frame_of(*widget);
        frame.set_lesson_file_path(lesson_file("lesson.txt", sample_lesson.toUtf8()));
        stub_proxy::state().holding = true;
        QCOMPARE(frame.generate_questions(Json::object()), QString("success"));
        QTRY_VERIFY(frame.ai_thread);
        QPointer<AIRequestThread> running = frame.ai_thread.get();
        // Replies counted before the release, so exactly one more must come back after it.
        const int returned = stub_proxy::state().returned;
        widget.reset();
        stub_proxy::state().release.release();
        QTRY_COMPARE_WITH_TIMEOUT(stub_proxy::state().returned.load(), returned + 1, 10000);
        // The thread object deletes itself even though its editor is gone.
        QTRY_VERIFY_WITH_TIMEOUT(running.isNull(), 10000);
        stub_proxy::state().holding = false;
    }

    // Status texts go to the dialog while it is held, and nowhere after the clean-up.
    void status_texts() {
        auto widget = assisted_kind_named("crossword").make(morvish);
        AssistedFrame& frame = frame_of(*widget);
        // With no dialog, a status text is dropped without effect.
        frame._on_status_update("ignored");
        // A new dialog starts with the status "Contacting AI service..." whatever message it is
        // given.
        frame.loading_dialog = new LoadingDialog(widget.get(), "busy");
        QPointer<LoadingDialog> dialog = frame.loading_dialog;
        QCOMPARE(dialog->status_label->text(), "Contacting AI service...");
        frame._on_status_update("Processing response...");
        QCOMPARE(dialog->status_label->text(), "Processing response...");
        frame._cleanup_loading();
        QVERIFY(!frame.loading_dialog);
        // A second clean-up with no dialog does nothing.
        frame._cleanup_loading();
        frame._on_status_update("late");
        // The released dialog may already be deleted; if not, its text is still the last status it
        // received.
        QVERIFY(dialog.isNull() || dialog->status_label->text() == "Processing response...");
    }

    void busy_dialog_texts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // Listed in the order of assisted_kinds(); row i pairs the i-th kind with the i-th
        // message.
        const QStringList messages{
            "Generating crossword questions...",         "Generating dialog cards...",
            "Generating true/false questions...",        "Generating drag words exercise...",
            "Generating fill in the blanks exercise...", "Generating find the words exercise...",
            "Generating single choice questions...",     "Generating multiple choice questions...",
            "Generating mark the words content..."};
        for (int i = 0; i < messages.size(); ++i)
            QTest::newRow(assisted_kinds()[i].name.toUtf8().data())
                << assisted_kinds()[i].name << messages[i];
    }

    void busy_dialog_texts() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        auto widget = assisted_kind_named(kind).make(morvish);
        AssistedFrame& frame = frame_of(*widget);
        frame.set_lesson_file_path(lesson_file("lesson.txt", sample_lesson.toUtf8()));
        stub_proxy::state().holding = true;
        QCOMPARE(frame.generate_questions(Json::object()), QString("success"));
        QCOMPARE(frame.loading_dialog->message_label->text(), message);
        // The dialog is a child of the editor, so it closes with it.
        QCOMPARE(frame.loading_dialog->parent(), widget.get());
        stub_proxy::state().release.release();
        wait_until_idle(frame);
        UserDialogs::take_boxes();
        stub_proxy::state().holding = false;
    }

    // Once a lesson is chosen in a shown window, the next generation's busy dialog is made, native
    // window and all, before the press, so that the press has only to show it; each generation
    // has a dialog of its own.
    void busy_dialog_is_made_before_the_press() {
        auto widget = assisted_kind_named("true_false").make(morvish);
        widget->show();
        // Waits until the window is exposed, because the dialog is made ahead of time only in a
        // shown window.
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        AssistedFrame& frame = frame_of(*widget);
        const auto made = [&] { return widget->findChildren<LoadingDialog*>(); };
        frame.set_lesson_file_path(lesson_file("lesson.txt", sample_lesson.toUtf8()));
        for (int generation = 0; generation < 2; ++generation) {
            // Exactly one prepared dialog must exist before each press, including the one made
            // again after the first generation.
            QTRY_COMPARE(made().size(), 1);
            const QPointer<LoadingDialog> ready = made().front();
            QVERIFY(!ready->isVisible());
            // The native window already exists while the dialog is still hidden.
            QVERIFY(ready->testAttribute(Qt::WA_WState_Created));
            QCOMPARE(frame.generate_questions(Json::object()), QString("success"));
            QCOMPARE(frame.loading_dialog, ready);
            QVERIFY(ready->isVisible());
            QCOMPARE(ready->status_label->text(), "Reading the lesson file...");
            wait_until_idle(frame);
            UserDialogs::take_boxes();
            // Runs the pending deferred deletions, so the used dialog is gone before the next
            // round looks for a new one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(ready.isNull());
        }
    }

    // The multiple-choice prompt for panels of 4, 2 and 7 choices, character for character.
    void multiple_choice_prompt_golden() {
        // "reply" is the answer text, which the builder returns as a Json string.
        stub_proxy::answer_text("reply");
        const Json reply =
            EnhancedMultipleChoiceWidget::_generate_multiple_choice_questions_with_config(
                "Line one\nLine two", "", Json::parse(R"([{"question_number": 1, "num_choices": 4},
                                                      {"question_number": 2, "num_choices": 2},
                                                      {"question_number": 3, "num_choices": 7}])"),
                "English", "ignored");
        QCOMPARE(reply, Json("reply"));
        // The expected prompt is kept as a file next to the test; instructions are empty and the
        // language is English.
        QFile golden(QFINDTESTDATA("golden/multiple_choice_panels_prompt.txt"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        QCOMPARE(stub_proxy::last_prompt(), QString::fromUtf8(golden.readAll()));
    }

    void multiple_choice_without_reply_text_gives_the_reason_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("text");
        QTest::newRow("connection refused")
            << QByteArray(R"({"success": false, "error": "Request failed: Connection refused"})")
            << "Request failed: Connection refused";
        QTest::newRow("time-out") << QByteArray(
                                         R"({"success": false, "error": )"
                                         R"("Request failed: Timed out: no data for 30 seconds"})")
                                  << "Request failed: Timed out: no data for 30 seconds";
        QTest::newRow("HTTP status")
            << QByteArray(R"({"success": false, "error": "HTTP Error 503: Service Unavailable"})")
            << "HTTP Error 503: Service Unavailable";
        QTest::newRow("the proxy's own failure answer")
            << QByteArray(R"({"success": false, "response": null, "timestamp": "2026-01-01",)"
                          R"( "error": "Quota exceeded"})")
            << "Quota exceeded";
        // A failure without a reason gives the type error for the object, not an empty reason.
        QTest::newRow("failure without a reason")
            << QByteArray(R"({"success": false, "error": null})")
            << "Expected the AI's reply as text, got object";
        // A record where text is expected gives the same type error.
        QTest::newRow("a record as the response")
            << QByteArray(R"({"questions": []})") << "Expected the AI's reply as text, got object";
    }

    // The box names what the proxy client met, as the other classes' error boxes do.
    void multiple_choice_without_reply_text_gives_the_reason() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        auto widget = assisted_kind_named("multiple_choice").make(morvish);
        AssistedFrame& frame = frame_of(*widget);
        frame.set_lesson_file_path(lesson_file("lesson.txt", sample_lesson.toUtf8()));
        // The whole raw reply is set, not just its answer text, so the failure records reach the
        // proxy client unwrapped.
        stub_proxy::state().reply = reply.toStdString();
        QCOMPARE(frame.generate_questions(Json::object()), QString("success"));
        wait_until_idle(frame);
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].title, "Error");
        QCOMPARE(boxes[0].text, "Error generating questions: " + text);
    }

    // The widget's own parse of the answer text holds the bounds of every parse of a reply.
    void multiple_choice_answer_of_too_many_values_is_refused() {
        auto widget = assisted_kind_named("multiple_choice").make(morvish);
        AssistedFrame& frame = frame_of(*widget);
        const Json before = assisted_kind_named("multiple_choice").snapshot(*widget);
        frame.set_lesson_file_path(lesson_file("lesson.txt", sample_lesson.toUtf8()));
        // 100,000 questions far exceed the 20,000-value bound on a parsed reply.
        stub_proxy::answer_text(hostile_json::empty_questions(100'000));
        QCOMPARE(frame.generate_questions(Json::object()), QString("success"));
        wait_until_idle(frame);
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].title, "Error");
        QCOMPARE(boxes[0].text, "Error parsing AI response: JSON holding more than 20000 values");
        // The refused answer leaves the editor exactly as it was before the press.
        QCOMPARE(assisted_kind_named("multiple_choice").snapshot(*widget), before);
    }

    // A proxy failure record is no text: the builder fails, so the user sees the prefix.
    void multiple_choice_builder_refuses_failure_record() {
        stub_proxy::state().reply = R"({"success": false, "error": "down"})";
        // A proxy failure record makes the builder throw std::runtime_error.
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            EnhancedMultipleChoiceWidget::_generate_multiple_choice_questions_with_config(
                "x", "", Json::array({{{"question_number", 1}, {"num_choices", 2}}}), "English",
                ""));
        // A configuration that is an object instead of an array throws std::invalid_argument.
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            EnhancedMultipleChoiceWidget::_generate_multiple_choice_questions_with_config(
                "x", "", Json::object(), "English", ""));
    }

    // Quitting while a lesson is read ends the reading and waits for its thread: no thread is
    // left inside a reader while the program ends. The reading would run for minutes by itself.
    // Last, since it ends the application's event loop.
    void quitting_ends_a_reading() {
        const RealReader real_reader;
        auto widget = assisted_kind_named("single_choice_set").make(morvish);
        AssistedFrame& frame = frame_of(*widget);
        frame.set_lesson_file_path(lesson_file("endless.pdf", hostile_lessons::endless_pdf()));
        QCOMPARE(frame.generate_questions(Json::object()), QString("success"));
        // Waits until the reader process has started, so the quit arrives in the middle of a
        // reading.
        QTRY_COMPARE_WITH_TIMEOUT(lesson_reader_children().size(), 1, 20000);
        QPointer<LessonReadThread> reading = frame.read_thread.get();
        // The connection ends with guard at the end of the test, so the lambda that captures
        // locals by reference cannot run later.
        QObject guard;
        // Connected after the reading's own handler, so it sees what that left.
        bool finished_at_quit = false;
        connect(qApp, &QCoreApplication::aboutToQuit, &guard,
                [&] { finished_at_quit = reading && reading->isFinished(); });
        // The quit is queued to run once exec has started the event loop.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        QVERIFY(finished_at_quit);
        // No reader process is left after the quit.
        QVERIFY(lesson_reader_children().isEmpty());
    }
};

QTEST_MAIN(TestAssistedGeneration)
#include "test_assisted_generation.moc"
