/*
 * Checks that a change made to an editor's widgets appears at the expected JSON pointer in
 * get_activity_data. Each data row carries an editor kind, a Change function, a pointer and an
 * expected value. changed_value reads the current row, builds a fresh editor with make_editor,
 * applies the change and returns the value at the pointer. typed maps a field name to a setter on
 * the matching editor type, and on adapts a typed lambda to take an ActivityWidget. The last test
 * checks that every call to get_activity_data draws new sub content ids and that nothing else in
 * the record changes.
 */
#include "EditorChecks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFloat16>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>

#include <functional>

using editor_checks::make_editor;

using Change = std::function<void(ActivityWidget*)>;
// Declaring the metatype lets a std::function be stored in a QTest data column.
Q_DECLARE_METATYPE(Change)

// What the teacher changes in an editor's widgets shows up where it belongs in the record.
class TestEditorChanges : public QObject {
    Q_OBJECT

    template <class Editor> static Change on(std::function<void(Editor*)> change) {
        // static_cast does no check, so each row's kind must make an editor of type Editor.
        return [change](ActivityWidget* editor) { change(static_cast<Editor*>(editor)); };
    }

    // Sets one text field of an editor: the fields that carry what the teacher or the AI wrote.
    static Change typed(const QString& field, const QString& text) {
        // Names must match those in the fields table; any name not tested here, "wrong" included,
        // gets the last branch.
        if (field == "answer")
            return on<CrosswordWidget>([=](auto* e) { e->word_widgets[0].answer->setText(text); });
        if (field == "clue")
            return on<CrosswordWidget>([=](auto* e) { e->word_widgets[0].clue->setText(text); });
        if (field == "task")
            return on<CrosswordWidget>([=](auto* e) { e->task_description->setPlainText(text); });
        if (field == "solution")
            return on<CrosswordWidget>([=](auto* e) { e->overall_solution->setText(text); });
        if (field == "title")
            return on<DialogCardsWidget>([=](auto* e) { e->title->setText(text); });
        if (field == "description")
            return on<DialogCardsWidget>([=](auto* e) { e->description->setPlainText(text); });
        if (field == "front")
            return on<DialogCardsWidget>(
                [=](auto* e) { e->card_widgets[1].front->setPlainText(text); });
        if (field == "back")
            return on<DialogCardsWidget>(
                [=](auto* e) { e->card_widgets[1].back->setPlainText(text); });
        if (field == "statement")
            return on<TrueFalseWidget>(
                [=](auto* e) { e->question_widgets[2].question_text->setPlainText(text); });
        if (field == "right")
            return on<TrueFalseWidget>(
                [=](auto* e) { e->question_widgets[0].correct_feedback->setText(text); });
        // The fallback sets the wrong-answer feedback of question 0.
        return on<TrueFalseWidget>(
            [=](auto* e) { e->question_widgets[0].wrong_feedback->setText(text); });
    }

    // The value at the row's pointer in the record of a fresh editor of the row's kind, once the
    // row's change is made.
    static Json changed_value() {
        // QFETCH works in this helper because it is only called from inside a test function, so it
        // reads that function's current row.
        QFETCH(QString, kind);
        QFETCH(Change, change);
        QFETCH(QString, pointer);
        auto editor = make_editor(kind);
        change(editor.get());
        return editor->get_activity_data().at(Json::json_pointer(pointer.toStdString()));
    }

    // paragraph says whether the expected written text is wrapped in <p>…</p> at that pointer.
    struct Field {
        const char* name;
        const char* kind;
        const char* pointer;
        bool paragraph;
    };

private slots:
    // English fixes the language of the default texts that rows expect, such as "Start Quiz".
    void init() { Morvish().set_language("English"); }

    void typed_text_is_escaped_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("expected");
        const Field fields[] = {
            {"answer", "crossword", "/words/0/answer", false},
            {"clue", "crossword", "/words/0/clue", false},
            {"task", "crossword", "/taskDescription", false},
            {"solution", "crossword", "/overallSolution", false},
            {"title", "dialog_cards", "/title", true},
            {"description", "dialog_cards", "/description", true},
            {"front", "dialog_cards", "/dialogs/1/text", true},
            {"back", "dialog_cards", "/dialogs/1/answer", true},
            {"statement", "true_false", "/questions/2/params/question", true},
            {"right", "true_false", "/questions/0/params/behaviour/feedbackOnCorrect", false},
            {"wrong", "true_false", "/questions/0/params/behaviour/feedbackOnWrong", false},
        };
        // Each pair gives the typed text and the escaped form the record must hold; the
        // surrounding spaces are kept, and empty text stays empty.
        const QPair<QString, QString> texts[] = {
            {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
            {"R&D", "R&amp;D"},
            {"x < y > z", "x &lt; y &gt; z"},
            {"say \"hi\"", "say &quot;hi&quot;"},
            {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
            {"  Mixed Case  ", "  Mixed Case  "},
            {"", ""},
        };
        // Every field is tried with every text, 11 × 7 = 77 rows, with names such as "answer R&D".
        for (const Field& field : fields)
            for (const auto& [typed_text, written] : texts)
                QTest::addRow("%s %s", field.name, qPrintable(typed_text))
                    << field.kind << typed(field.name, typed_text) << field.pointer
                    << (field.paragraph ? "<p>" + written + "</p>" : written);
        // Line breaks stay inside the one paragraph or text.
        QTest::newRow("task line break")
            << "crossword" << typed("task", "one\ntwo") << "/taskDescription"
            << "one\ntwo";
        // The & is escaped, and the line break stays inside the single paragraph.
        QTest::newRow("description line break")
            << "dialog_cards" << typed("description", "a & b\nc") << "/description"
            << "<p>a &amp; b\nc</p>";
        QTest::newRow("statement line break")
            << "true_false" << typed("statement", "x\ny") << "/questions/2/params/question"
            << "<p>x\ny</p>";
    }

    void typed_text_is_escaped() {
        QFETCH(QString, expected);
        // get<std::string> needs the value at the pointer to be a string, and every row of this
        // table points at text.
        QCOMPARE(QString::fromStdString(changed_value().get<std::string>()), expected);
    }

    void settings_reach_the_record_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("expected");
        // Only the orientation is changed; word 1 keeps its default answer, clue and fixWord.
        QTest::newRow("crossword down") << "crossword" << on<CrosswordWidget>([](auto* e) {
            e->word_widgets[1].orientation->setCurrentText("down");
        }) << "/words/1"
                                        << R"({"answer":"Answer2","clue":"Clue for answer 2",)"
                                           R"("orientation":"down","fixWord":false})";
        QTest::newRow("crossword behaviour")
            << "crossword" << on<CrosswordWidget>([](auto* e) {
                   e->instant_feedback->setChecked(true);
                   e->score_words->setChecked(false);
                   e->enable_retry->setChecked(false);
               })
            << "/behaviour"
            << R"({"enableInstantFeedback":true,"scoreWords":false,"enableRetry":false})";
        QTest::newRow("cards repetition")
            << "dialog_cards"
            << on<DialogCardsWidget>([](auto* e) { e->mode->setCurrentText("repetition"); })
            << "/mode"
            << R"("repetition")";
        QTest::newRow("cards switches")
            << "dialog_cards" << on<DialogCardsWidget>([](auto* e) {
                   e->random_cards->setChecked(true);
                   e->enable_retry->setChecked(false);
               })
            << "/behaviour"
            << R"({"scaleTextNotCard":true,"enableRetry":false,"disableBackwardsNavigation":false,)"
               R"("randomCards":true,"maxProficiency":5,"quickProgression":false})";
        QTest::newRow("quiz false") << "true_false" << on<TrueFalseWidget>([](auto* e) {
            e->question_widgets[1].correct_answer->setCurrentText("False");
        }) << "/questions/1/params/correct"
                                    << R"("false")";
        QTest::newRow("quiz retry off")
            << "true_false"
            << on<TrueFalseWidget>([](auto* e) { e->enable_retry->setChecked(false); })
            << "/questions/2/params/behaviour/enableRetry"
            << "false";
        // Switching retry off for the questions leaves the end screen's retry button on.
        QTest::newRow("quiz retry off keeps retry button")
            << "true_false"
            << on<TrueFalseWidget>([](auto* e) { e->enable_retry->setChecked(false); })
            << "/endGame/showRetryButton"
            << "true";
        QTest::newRow("quiz pass 0")
            << "true_false" << on<TrueFalseWidget>([](auto* e) { e->pass_percentage->setValue(0); })
            << "/passPercentage"
            << "0";
        // A pass percentage of 120 is recorded as 100.
        QTest::newRow("quiz pass above 100")
            << "true_false"
            << on<TrueFalseWidget>([](auto* e) { e->pass_percentage->setValue(120); })
            << "/passPercentage"
            << "100";
        QTest::newRow("single choice pass 0")
            << "single_choice_set"
            << on<SingleChoiceSetWidget>([](auto* e) { e->pass_percentage->setValue(0); })
            << "/behaviour/passPercentage"
            << "0";
        QTest::newRow("single choice pass above 100")
            << "single_choice_set"
            << on<SingleChoiceSetWidget>([](auto* e) { e->pass_percentage->setValue(120); })
            << "/behaviour/passPercentage"
            << "100";
        QTest::newRow("quiz textual")
            << "true_false"
            << on<TrueFalseWidget>([](auto* e) { e->progress_type->setCurrentText("textual"); })
            << "/progressType"
            << R"("textual")";
        QTest::newRow("quiz intro page")
            << "true_false"
            << on<TrueFalseWidget>([](auto* e) { e->show_intro_page->setChecked(true); })
            << "/introPage"
            << R"({"showIntroPage":true,"startButtonText":"Start Quiz","introduction":""})";
        // Both boxes are checked, but this row looks only at disableBackwardsNavigation;
        // randomQuestions has its own row below.
        QTest::newRow("quiz navigation") << "true_false" << on<TrueFalseWidget>([](auto* e) {
            e->disable_backwards->setChecked(true);
            e->random_questions->setChecked(true);
        }) << "/disableBackwardsNavigation"
                                         << "true";
        QTest::newRow("quiz random")
            << "true_false"
            << on<TrueFalseWidget>([](auto* e) { e->random_questions->setChecked(true); })
            << "/randomQuestions"
            << "true";
    }

    void settings_reach_the_record() {
        QFETCH(QString, expected);
        // The dumps are compared as strings, so key order matters as well as the values.
        QCOMPARE(changed_value().dump(), expected.toStdString());
    }

    void each_call_draws_new_sub_content_ids() {
        TrueFalseWidget quiz;
        // With five questions, ten distinct ids over two records means each call draws fresh ids
        // and none repeats.
        quiz.num_questions->setValue(5);
        Json first = quiz.get_activity_data();
        Json second = quiz.get_activity_data();
        QStringList ids;
        editor_checks::mask_sub_content_ids(first, &ids);
        editor_checks::mask_sub_content_ids(second, &ids);
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 10);
        // Once the ids are masked, the two records are equal, so the ids are the only thing that
        // differs between calls.
        QCOMPARE(first, second); // nothing else differs
    }
};

QTEST_MAIN(TestEditorChanges)
#include "test_editor_changes.moc"
