/*
 * Tests the H5P export of every assisted editor kind. Each test makes an editor, gives it a lesson
 * path, queues the file name the save dialog will hand back, calls export_h5p, and then drains the
 * recorded save requests and message boxes. Packages are compared by reading content/content.json
 * out of the written zip with every subContentId removed, so that two exports of equal content
 * compare equal. The turn tests step a generated answer's writing forward by a chosen number of
 * event-loop passes before exporting. At each turn they check that the export is either refused,
 * leaving the earlier package untouched, or writes the whole answer.
 */
#include "AssistedWidgets.h"
#include "BoxChecks.h"
#include "FileSizeLimit.h"
#include "LargestAnswers.h"
#include "SettingTypeError.h"
#include "UserDialogs.h"
#include "ZipArchive.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

using namespace assisted_widgets;

namespace {

// The texts that one kind's export uses: the suffix added to the lesson's base name, the save
// dialog's title, the success box's text before the chosen path, and the failure box's first line.
struct ExportTexts {
    QString suffix;
    QString title;
    QString success;
    QString failure;
};

// Looked up with at(), so a kind name with no entry throws std::out_of_range instead of comparing
// against empty texts. The map is built once, on the first call, as a function-local static.
const std::map<QString, ExportTexts>& export_texts() {
    static const std::map<QString, ExportTexts> texts{
        {"crossword",
         {"_crossword.h5p", "Save Crossword H5P", "Crossword exported to ",
          "Failed to export crossword."}},
        {"dialog_cards",
         {"_dialog_cards.h5p", "Save Dialog Cards H5P", "Dialog cards exported to ",
          "Failed to export dialog cards."}},
        {"true_false",
         {"_true_false.h5p", "Save True/False H5P", "True/False quiz exported to ",
          "Failed to export true/false quiz."}},
        {"drag_words",
         {"_drag_words.h5p", "Save Drag Words H5P", "Drag the Words exercise exported to ",
          "Failed to export drag the words exercise."}},
        {"fill_blanks",
         {"_fill_blanks.h5p", "Save Fill in the Blanks H5P",
          "Fill in the Blanks exercise exported to ",
          "Failed to export fill in the blanks exercise."}},
        {"find_words",
         {"_find_words.h5p", "Save Find the Words H5P", "Find the Words exercise exported to ",
          "Failed to export find the words exercise."}},
        {"single_choice_set",
         {"_single_choice_set.h5p", "Save Single Choice Set H5P",
          "Single Choice Set quiz exported to ", "Failed to export Single Choice Set quiz."}},
        {"multiple_choice",
         {"_multiple_choice.h5p", "Save Multiple Choice H5P", "Multiple choice quiz exported to ",
          "Failed to export multiple choice quiz."}},
        {"mark_words",
         {"_mark_words.h5p", "Save Mark the Words H5P", "Mark the Words activity exported to ",
          "Failed to export mark the words activity."}},
    };
    return texts;
}

// One data row per assisted kind, named by and holding the kind's name, for the tests that run
// once for every kind.
void add_kind_rows() {
    QTest::addColumn<QString>("kind");
    for (const AssistedKind& kind : assisted_kinds())
        QTest::newRow(kind.name.toUtf8().data()) << kind.name;
}

// The warning expected when export is pressed while a generated answer is still being written; no
// file is asked for in that case.
const QString export_while_filling_text =
    "The generated items are still being written into the editor. Please export once they are "
    "all in.";
// The warning expected when writing began while the save dialog was open: the file was already
// chosen, yet nothing is written.
const QString filled_while_choosing_text =
    "Nothing was exported: generated items began to be written into the editor while the file "
    "was chosen. Please export again once they are all in.";

// An answer that writes two rows and every text an editor of kind takes from an answer.
Json two_row_answer(const QString& kind) {
    Json answer =
        largest_answers::answer_of_shape(kind, 2, "new line", "new box", "The *new* exercise.");
    // The crossword player lays out distinct answers only.
    if (kind == "crossword")
        for (size_t i = 0; i < answer.at("words").size(); ++i)
            answer["words"][i]["answer"] = "new line " + std::to_string(i + 1);
    return answer;
}

// value without the identifiers that each export draws anew.
Json without_drawn_ids(Json value) {
    // is_structured covers both arrays and objects, so the recursion reaches every nested part;
    // plain values come back unchanged.
    if (value.is_object())
        value.erase("subContentId");
    if (value.is_structured())
        for (Json& part : value)
            part = without_drawn_ids(std::move(part));
    return value;
}

// The package's content.json, its drawn identifiers left out.
Json content_of(const QString& package) {
    // Only the entry named content/content.json is parsed. A package without that entry gives a
    // null Json, which export_at_each_turn rejects for the old content instead of letting two
    // nulls compare equal.
    for (const ZipArchive::Entry& entry : ZipArchive::read(package))
        if (entry.name == "content/content.json")
            return without_drawn_ids(Json::parse(entry.data.toStdString()));
    return Json();
}

// A package of the editor as kind's editor is made, exported to path.
void export_new_editor(const QString& kind, const std::shared_ptr<Morvish>& morvish,
                       const QString& path) {
    // Each call makes its own editor, so the package at path is always that of an editor with
    // nothing written into it.
    auto widget = assisted_kind_named(kind).make(morvish);
    // Any non-empty lesson path will do: without one, export only warns and asks for no file.
    frame_of(*widget).set_lesson_file_path("lesson.txt");
    UserDialogs::queue_file_name(path);
    widget->export_h5p();
    // Draining the save request and the success box here keeps them out of what the caller checks
    // and out of cleanup's empty-queue checks.
    UserDialogs::take_requests();
    UserDialogs::take_boxes();
}

// The content of kind's package before and after answer.
struct Contents {
    Json old_one;
    Json new_one;
};

// Exports a fresh editor and a second editor that was given the whole answer through deliver, each
// to its own file in folder, then reads back both contents. new_one is the reference that an
// export after a completed fill must match.
Contents contents_of(const QString& kind, const Json& answer, const QTemporaryDir& folder,
                     const std::shared_ptr<Morvish>& morvish) {
    const QString old_path = folder.filePath(kind + "-old.h5p");
    export_new_editor(kind, morvish, old_path);
    auto widget = assisted_kind_named(kind).make(morvish);
    assisted_kind_named(kind).deliver(*widget, answer);
    const QString new_path = folder.filePath(kind + "-new.h5p");
    frame_of(*widget).set_lesson_file_path("lesson.txt");
    UserDialogs::queue_file_name(new_path);
    widget->export_h5p();
    UserDialogs::take_requests();
    UserDialogs::take_boxes();
    return {content_of(old_path), content_of(new_path)};
}

// One export into a fresh editor, at a given turn of writing an answer into it.
struct ExportTurn {
    ActivityWidget& widget;
    AssistedFrame& frame;
    // How many event-loop passes the writing may run before the export; 0 exports before any pass.
    int number;
    // The package path that every turn exports to; it holds the fresh editor's package before the
    // turn's export.
    QString target;
    bool refused = false; // found the answer still being written

    // The loop stops early once the fill is done. For example, with number 3 and a fill that ends
    // after 2 passes, it processes events twice and then stops.
    void write_some_of_the_answer() const {
        for (int done = 0; done < number && frame.filling_answer(); ++done)
            QCoreApplication::processEvents();
    }
};

// Exports at each turn of writing the same answer, from the first until one gets through:
// every refused export leaves the package at target as it was, the one that gets through
// writes all of the answer.
void export_at_each_turn(const QString& kind, const QString& target, const QTemporaryDir& folder,
                         const std::shared_ptr<Morvish>& morvish,
                         const std::function<void(ExportTurn&)>& export_at) {
    // Computed before any turn, so every turn compares against the same two references.
    const Contents contents = contents_of(kind, two_row_answer(kind), folder, morvish);
    // Old and new must differ, or a refused turn could not be told apart from one that got
    // through.
    QVERIFY(!contents.old_one.is_null() && contents.old_one != contents.new_one);
    int refused = 0;
    // number grows by one each round, and each round uses a fresh editor, so no unfinished fill
    // carries over from an earlier round.
    for (int number = 0;; ++number) {
        auto widget = assisted_kind_named(kind).make(morvish);
        ExportTurn turn{*widget, frame_of(*widget), number, target};
        turn.frame.set_lesson_file_path("lesson.txt");
        // The target is reset to a fresh editor's package every round, so a refused export must
        // leave exactly old_one there.
        export_new_editor(kind, morvish, target);
        export_at(turn);
        // A failing QCOMPARE or QVERIFY inside export_at returns only from the lambda, so the
        // failure is caught here to stop the loop.
        if (QTest::currentTestFailed())
            return;
        if (!turn.refused) {
            QCOMPARE(content_of(target).dump(), contents.new_one.dump());
            break;
        }
        QCOMPARE(content_of(target).dump(), contents.old_one.dump());
        // The refused turn's fill is finished and its boxes dropped, so they reach neither the
        // next round nor cleanup.
        finish_filling(turn.frame);
        UserDialogs::take_boxes();
        ++refused;
    }
    // More than one refusal means the exports at 0 and 1 passes were both refused before one got
    // through, so a fill in progress was really hit.
    QVERIFY(refused > 1);
}

} // namespace

class TestAssistedExport : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    // Recorded at construction, before initTestCase moves into folder, so cleanupTestCase can
    // return there.
    const QString start_folder = QDir::currentPath();
    std::shared_ptr<Morvish> morvish;

private slots:
    // Relative paths, such as a proposed name taken as the target, lead into the test's folder.
    void initTestCase() {
        QVERIFY(QDir::setCurrent(folder.path()));
        UserDialogs::begin_test_mode();
        morvish = std::make_shared<Morvish>();
    }
    void cleanupTestCase() { QDir::setCurrent(start_folder); }

    // Reset before every test because the record-fails rows of failure_box store a list under the
    // language setting.
    void init() { morvish->set_language("English"); }

    // Every test must take each box, save request and queued file name that it causes; anything
    // left over fails that test here.
    void cleanup() {
        QVERIFY(UserDialogs::take_boxes().empty());
        QVERIFY(UserDialogs::take_requests().isEmpty());
        QCOMPARE(UserDialogs::drop_unused_answers(), 0);
    }

    void export_at_every_turn_of_a_fill_data() { add_kind_rows(); }

    // An export pressed at any turn of a fill is refused, without asking for a file.
    void export_at_every_turn_of_a_fill() {
        QFETCH(QString, kind);
        export_at_each_turn(
            kind, folder.filePath(kind + "-turns.h5p"), folder, morvish, [&](ExportTurn& turn) {
                // Hands the answer to the frame as a finished generation would; the writing then
                // advances with event-loop passes.
                turn.frame._on_questions_generated(two_row_answer(kind));
                turn.write_some_of_the_answer();
                turn.refused = turn.frame.filling_answer();
                if (!turn.refused)
                    UserDialogs::take_boxes(); // the fill's own
                // Queued for refused exports too. A refused export never opens the dialog, so this
                // name stays queued and is counted as the one unused answer below.
                UserDialogs::queue_file_name(turn.target);
                turn.widget.export_h5p();
                if (!turn.refused) {
                    UserDialogs::take_requests();
                    // The success box names the kind's text followed by the exact target path.
                    check_boxes_shown("Success", export_texts().at(kind).success + turn.target,
                                      &turn.widget);
                    return;
                }
                check_boxes_shown("Warning", export_while_filling_text, &turn.widget);
                QVERIFY(UserDialogs::take_requests().isEmpty());
                QCOMPARE(UserDialogs::drop_unused_answers(), 1);
            });
    }

    void answer_written_while_the_file_is_chosen_data() { add_kind_rows(); }

    // An answer that comes in while the save dialog is open is written in its event loop: the
    // export that follows is refused while any of it is still to be written.
    void answer_written_while_the_file_is_chosen() {
        QFETCH(QString, kind);
        export_at_each_turn(
            kind, folder.filePath(kind + "-chosen.h5p"), folder, morvish, [&](ExportTurn& turn) {
                UserDialogs::queue_file_name(turn.target, [&] {
                    // The given function stands in for the request and returns the answer.
                    // ai_thread stays set until that thread is gone, which the loop below waits
                    // for before counting turns.
                    turn.frame.start_thread([answer = two_row_answer(kind)](
                                                const GenerationInputs&) { return answer; });
                    // Timers wait: a write started by the answer's slot could otherwise run in
                    // the same turn, whenever any timer is due then, before the turns counted.
                    while (turn.frame.ai_thread)
                        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents |
                                                        QEventLoop::X11ExcludeTimers);
                    turn.write_some_of_the_answer();
                    turn.refused = turn.frame.filling_answer();
                });
                turn.widget.export_h5p();
                // The save request is recorded in every turn, since the file is chosen before the
                // state of the writing is known.
                UserDialogs::take_requests();
                if (!turn.refused) {
                    // Only the last box is compared: the boxes before it can come from the fill
                    // itself when it ended inside the dialog.
                    const auto boxes = UserDialogs::take_boxes();
                    QVERIFY(!boxes.empty());
                    QCOMPARE(boxes.back().text, export_texts().at(kind).success + turn.target);
                    return;
                }
                // A turn refused inside the dialog gets the chosen-while-filling warning, not the
                // one for pressing during a fill.
                check_boxes_shown("Warning", filled_while_choosing_text, &turn.widget);
            });
    }

    // Per kind, four lessons: a single extension, two dots where only the last part is dropped, no
    // extension, and a leading dot kept whole. The t/ subfolder shows that the lesson's folder is
    // left out of the proposal.
    void proposed_names_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("lesson");
        QTest::addColumn<QString>("base");
        for (const AssistedKind& kind : assisted_kinds()) {
            const QByteArray name = kind.name.toUtf8();
            QTest::addRow("%s unit3.pdf", name.data())
                << kind.name << folder.filePath("unit3.pdf") << "unit3";
            QTest::addRow("%s notes.final.docx", name.data())
                << kind.name << folder.filePath("t/notes.final.docx") << "notes.final";
            QTest::addRow("%s README", name.data())
                << kind.name << folder.filePath("README") << "README";
            QTest::addRow("%s .hidden", name.data())
                << kind.name << folder.filePath(".hidden") << ".hidden";
        }
    }

    // The dialog proposes the lesson's name without its last extension plus the class's
    // suffix, with no folder; cancelling it builds and shows nothing.
    void proposed_names() {
        QFETCH(QString, kind);
        QFETCH(QString, lesson);
        QFETCH(QString, base);
        auto widget = assisted_kind_named(kind).make(morvish);
        frame_of(*widget).set_lesson_file_path(lesson);
        // An empty name stands for a cancelled dialog.
        UserDialogs::queue_file_name(QString());
        widget->export_h5p();
        const ExportTexts& texts = export_texts().at(kind);
        // The one request reads title|proposed name|filter. For crossword with unit3.pdf, that is
        // "Save Crossword H5P|unit3_crossword.h5p|H5P Files (*.h5p)".
        QCOMPARE(UserDialogs::take_requests(),
                 QStringList{texts.title + '|' + base + texts.suffix + "|H5P Files (*.h5p)"});
        QCOMPARE(widget->morvish, morvish); // no record was built
    }

    void without_lesson_only_warns_data() { add_kind_rows(); }

    void without_lesson_only_warns() {
        QFETCH(QString, kind);
        // No lesson path is set, so export stops at the warning without asking for a file.
        auto widget = assisted_kind_named(kind).make(morvish);
        widget->export_h5p();
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].title, "Warning");
        QCOMPARE(boxes[0].text, "Please select a lesson file first.");
    }

    void writes_package_data() { add_kind_rows(); }

    // The package goes to exactly the chosen path, without an extension added.
    void writes_package() {
        QFETCH(QString, kind);
        auto widget = assisted_kind_named(kind).make(morvish);
        frame_of(*widget).set_lesson_file_path("lesson.txt");
        // No .h5p is added, so the test shows that the package is written to the name exactly as
        // chosen.
        const QString target = folder.filePath(kind + "-quiz");
        UserDialogs::queue_file_name(target);
        widget->export_h5p();
        UserDialogs::take_requests();
        // A non-empty file at the plain path proves the package was written there and not under an
        // added extension.
        QVERIFY(QFileInfo(target).size() > 0);
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].title, "Success");
        QCOMPARE(boxes[0].text, export_texts().at(kind).success + target);
    }

    void failure_box_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        // The text after the failure line; {path} is replaced with the target before the
        // comparison.
        QTest::addColumn<QString>("reason"); // {path} stands for the chosen path
        for (const AssistedKind& kind : assisted_kinds()) {
            const QByteArray name = kind.name.toUtf8();
            QTest::addRow("%s missing folder", name.data())
                << kind.name << "missing folder"
                << "Cannot create {path}: No such file or directory";
            QTest::addRow("%s full disk", name.data())
                << kind.name << "full disk"
                << "Cannot write the package: File too large";
            QTest::addRow("%s record fails", name.data())
                << kind.name << "record fails"
                << "setting 'language': text expected, found QStringList";
        }
    }

    // Whatever fails, the class's failure text comes first and the reason on a second line;
    // nothing escapes.
    void failure_box() {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        QFETCH(QString, reason);
        auto widget = assisted_kind_named(kind).make(morvish);
        frame_of(*widget).set_lesson_file_path("lesson.txt");
        // A list where the language setting expects text makes the record fail with the reason
        // given in the data row.
        if (cause == "record fails")
            morvish->settings.setValue("language", QStringList{"French", "German"});
        // The missing/dir folders are never made, so creating the file fails.
        const QString target =
            folder.filePath(cause == "missing folder" ? "missing/dir/x.h5p" : "x.h5p");
        UserDialogs::queue_file_name(target);
        // The FileSizeLimit exists only during export_h5p and is reset right after, so the writes
        // that follow are not bounded by it.
        std::optional<FileSizeLimit> full_disk;
        if (cause == "full disk")
            full_disk.emplace(100);
        widget->export_h5p();
        full_disk.reset();
        UserDialogs::take_requests();
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].title, "Error");
        QCOMPARE(boxes[0].text,
                 export_texts().at(kind).failure + '\n' + reason.replace("{path}", target));
        // Every cause leaves no file at the target, not even a partly written one.
        QVERIFY(!QFile::exists(target));
    }

    void a_crossword_the_player_cannot_build_is_refused_data() {
        // Entry i overwrites the field that shows the placeholder "Answer" followed by i + 1.
        QTest::addColumn<QStringList>("answers"); // typed over the editor's first answers
        QTest::addColumn<QString>("problem");
        QTest::newRow("repeated answers")
            << QStringList{"word", "Long", "word"} << "Answers used more than once: word";
        // The problem line shows only the first 30 letters of the long answer, followed by an
        // ellipsis.
        QTest::newRow("an answer of 1,000 letters")
            << QStringList{QString(1000, 'l')}
            << "Answers longer than 100 letters: " + QString(30, 'l') + "…";
    }

    // The box names the words to change, and nothing is written.
    void a_crossword_the_player_cannot_build_is_refused() {
        QFETCH(QStringList, answers);
        QFETCH(QString, problem);
        auto widget = assisted_kind_named("crossword").make(morvish);
        // For i = 0, the search matches the line edit whose text is "Answer1" and types answers[0]
        // over it.
        for (int i = 0; i < answers.size(); ++i) {
            for (QLineEdit* line : widget->findChildren<QLineEdit*>())
                if (line->text() == QString("Answer%1").arg(i + 1))
                    line->setText(answers[i]);
        }
        frame_of(*widget).set_lesson_file_path("lesson.txt");
        const QString target = folder.filePath("refused_crossword.h5p");
        UserDialogs::queue_file_name(target);
        widget->export_h5p();
        UserDialogs::take_requests();
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].title, "Error");
        // The box has three lines: the kind's failure text, the explanation, and the problem from
        // the data row.
        QCOMPARE(boxes[0].text, "Failed to export crossword.\nThe crossword player could not "
                                "build a puzzle from these words. Please change them and export "
                                "again.\n" +
                                    problem);
        // The refusal happens before anything reaches the chosen path.
        QVERIFY(!QFile::exists(target));
    }
};

QTEST_MAIN(TestAssistedExport)
#include "test_assisted_export.moc"
