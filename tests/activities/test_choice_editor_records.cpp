/*
 * Compares the JSON records that the choice editors build through get_question_data and
 * get_activity_data with expected values: a golden file, the true/false text tables, escaped
 * markup, and settings changed in the widgets. Sub-content ids change at every call, so
 * mask_sub_content_ids masks them before each comparison and can also collect them to check their
 * count and uniqueness. Values are read by JSON pointer through text_at. Before each test, init
 * sets the language through Morvish back to English so that rows which change it do not carry
 * over.
 */
#include "EditorChecks.h"
#include "PlayerTextTable.h"
#include "QuestionInputWidget.h"

#include <QComboBox>
#include <QTest>

#include <functional>
#include <map>

using namespace editor_checks;

// The content records of the single choice set, multiple choice set and mark the words editors
// beyond their untouched form.
class TestChoiceEditorRecords : public QObject {
    Q_OBJECT

private slots:
    // QTest calls init before every test function, so a language set by one data row is reset
    // before the next row runs.
    void init() { Morvish().set_language("English"); }

    void lone_panel_record_matches_its_place_in_the_set() {
        MultipleChoiceQuestionWidget panel(2);
        // Question 2 on its own must match the second entry of the golden set's questions array,
        // so a lone panel writes the same record it would write inside the set.
        Json record = panel.get_question_data();
        // Ids are fresh at every call, so they are masked before the comparison with the stored
        // file.
        mask_sub_content_ids(record);
        QFile golden(QFINDTESTDATA("golden/multiple_choice_english.json"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        QCOMPARE(record.dump(2),
                 Json::parse(golden.readAll().toStdString())["questions"][1].dump(2));
        QVERIFY(record["params"]["answers"][0]["correct"].is_boolean());
        QVERIFY(panel.morvish);
    }

    void set_level_texts_come_from_the_true_false_tables_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("table_language");
        QTest::addColumn<QString>("start");
        // The French row reads the French table entry; the unknown language Elvish must fall back
        // to the English entry and its start text.
        QTest::newRow("French") << "French"
                                << "French"
                                << "Commencer le quiz";
        QTest::newRow("unknown") << "Elvish"
                                 << "English"
                                 << "Start Quiz";
    }

    void set_level_texts_come_from_the_true_false_tables() {
        QFETCH(QString, language);
        QFETCH(QString, table_language);
        QFETCH(QString, start);
        Morvish().set_language(language);
        // A fresh set editor's endGame and texts must equal the entry in true_false_g.json for the
        // expected table language.
        const Json record = MultipleChoiceWidget().get_activity_data();
        const PlayerTextTable set_texts(":/editors/data/true_false_g.json");
        const Json& entry = set_texts.languages().at(table_language.toStdString());
        QCOMPARE(text_at(record, "/introPage/startButtonText"), start);
        QCOMPARE(record["endGame"].dump(), entry["endGame"].dump());
        QCOMPARE(record["texts"].dump(), entry["texts"].dump());
        // The override block holds only checkButton set to true, whatever the language.
        QCOMPARE(record["override"].dump(), std::string(R"({"checkButton":true})"));
    }

    void sub_content_ids_are_new_at_every_call() {
        SingleChoiceSetWidget single;
        // Giving every single-choice row a question and two answers makes all three rows complete,
        // so each of them is written and gets an id.
        for (const auto& row : single.question_widgets) {
            row.question_text->setText("Q");
            row.answer_inputs[0]->setText("right");
            row.answer_inputs[1]->setText("wrong");
        }
        MultipleChoiceWidget multiple;
        // The casts give the initializer list a single element type, so one loop runs both
        // editors.
        for (ActivityWidget* editor :
             {static_cast<ActivityWidget*>(&single), static_cast<ActivityWidget*>(&multiple)}) {
            QStringList ids;
            Json first = editor->get_activity_data();
            Json second = editor->get_activity_data();
            // Both records mask into the same list, so the ids of the two calls are gathered
            // together.
            mask_sub_content_ids(first, &ids);
            mask_sub_content_ids(second, &ids);
            // Once their ids are masked, the two calls must give identical records.
            QCOMPARE(first.dump(), second.dump());
            // Six ids, all distinct: each call wrote three ids (three rows or three questions),
            // and no id was reused between calls.
            QCOMPARE(ids.size(), 6);
            QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 6);
        }
    }

    // Each row names a field, the text typed into it, the JSON pointer where it lands and the
    // expected markup; special characters become entities, and the wrapping tag depends on the
    // field.
    void teacher_text_is_escaped_inside_markup_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("expected");
        const QString markup = R"(a < b & "c" > d)";
        const QString escaped = "a &lt; b &amp; &quot;c&quot; &gt; d";
        QTest::newRow("question") << "question" << markup << "/params/question"
                                  << "<p>" + escaped + "</p>";
        // A newline in the question is kept as-is inside one paragraph.
        QTest::newRow("question line break kept") << "question"
                                                  << "one\ntwo"
                                                  << "/params/question"
                                                  << "<p>one\ntwo</p>";
        QTest::newRow("choice") << "choice" << markup << "/params/answers/1/text"
                                << "<div>" + escaped + "</div>";
        QTest::newRow("tip") << "tip" << markup << "/params/answers/1/tipsAndFeedback/tip"
                             << "<p>" + escaped + "</p>";
        // An empty tip is still written, as an empty paragraph.
        QTest::newRow("empty tip still written") << "tip"
                                                 << ""
                                                 << "/params/answers/1/tipsAndFeedback/tip"
                                                 << "<p></p>";
        QTest::newRow("chosen") << "chosen" << markup
                                << "/params/answers/1/tipsAndFeedback/chosenFeedback"
                                << "<div>" + escaped + "</div>";
        QTest::newRow("not chosen")
            << "not_chosen" << markup << "/params/answers/1/tipsAndFeedback/notChosenFeedback"
            << "<div>" + escaped + "</div>";
        // The task description alone ends with a newline after its closing tag.
        QTest::newRow("task") << "task" << markup << "/taskDescription"
                              << "<p>" + escaped + "</p>\n";
        // The asterisks stay as typed, while the typed tags and quotes are escaped and the newline
        // becomes <br>.
        QTest::newRow("text keeps the marks")
            << "text"
            << "*Tom* & <b>*Jerry*</b>\n\"x\""
            << "/textField"
            << "*Tom* &amp; &lt;b&gt;*Jerry*&lt;/b&gt;<br>&quot;x&quot;";
    }

    void teacher_text_is_escaped_inside_markup() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, pointer);
        QFETCH(QString, expected);
        MultipleChoiceQuestionWidget panel(1);
        MarkWordsWidget mark_words;
        // Maps each row's field name to a lambda that types into the matching widget; std::map::at
        // throws std::out_of_range for a name missing from the map.
        const std::map<QString, std::function<void()>> type_into = {
            {"question", [&] { panel.question_text->setPlainText(typed); }},
            {"choice", [&] { panel.choice_widgets[1]->choice_text->setText(typed); }},
            {"tip", [&] { panel.choice_widgets[1]->tip->setText(typed); }},
            {"chosen", [&] { panel.choice_widgets[1]->chosen_feedback->setText(typed); }},
            {"not_chosen", [&] { panel.choice_widgets[1]->not_chosen_feedback->setText(typed); }},
            {"task", [&] { mark_words.task_description->setPlainText(typed); }},
            {"text", [&] { mark_words.text_field->setPlainText(typed); }},
        };
        type_into.at(field)();
        // Only the mark-words pointers /taskDescription and /textField start with /t, and every
        // panel pointer starts with /params, so this prefix picks the record to read.
        const bool on_panel = !pointer.startsWith("/t");
        const Json record = on_panel ? panel.get_question_data() : mark_words.get_activity_data();
        QCOMPARE(text_at(record, pointer), expected);
    }

    void mark_words_line_breaks_data() {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("task_description");
        QTest::addColumn<QString>("text_field");
        // A newline in the task stays inside one paragraph, while each newline in the text field,
        // a trailing one included, becomes <br>: "*a*\n\nb\n" gives three.
        QTest::newRow("two-line task stays one paragraph") << "Find\nthe words"
                                                           << "*a*"
                                                           << "<p>Find\nthe words</p>\n"
                                                           << "*a*";
        QTest::newRow("every break of the text, a trailing one too") << "T"
                                                                     << "*a*\n\nb\n"
                                                                     << "<p>T</p>\n"
                                                                     << "*a*<br><br>b<br>";
        // Empty fields still give the task an empty paragraph with its newline, while the text
        // field stays empty.
        QTest::newRow("empty fields") << ""
                                      << ""
                                      << "<p></p>\n"
                                      << "";
    }

    void mark_words_line_breaks() {
        QFETCH(QString, task);
        QFETCH(QString, text);
        QFETCH(QString, task_description);
        QFETCH(QString, text_field);
        MarkWordsWidget editor;
        editor.task_description->setPlainText(task);
        editor.text_field->setPlainText(text);
        const Json record = editor.get_activity_data();
        QCOMPARE(text_at(record, "/taskDescription"), task_description);
        QCOMPARE(text_at(record, "/textField"), text_field);
    }

    void mark_words_reads_only_its_flags_and_texts() {
        MarkWordsWidget editor;
        const Json untouched = editor.get_activity_data();
        // Changing the feedback and button labels, the overall feedback and the word count must
        // leave the record unchanged, so get_activity_data reads none of these widgets.
        for (QLineEdit* field :
             {editor.correct_answer, editor.incorrect_answer, editor.missed_answer,
              editor.display_solution_description, editor.score_bar_label,
              editor.check_answer_button, editor.try_again_button, editor.show_solution_button,
              editor.submit_answer_button})
            field->setText("changed");
        editor.overall_feedback->setPlainText("changed");
        editor.num_words->setValue(9);
        QCOMPARE(editor.get_activity_data().dump(), untouched.dump());

        // The two check boxes are read, and each must change only its own key under media or
        // behaviour.
        editor.disable_image_zooming->setChecked(true);
        editor.enable_check_button->setChecked(false);
        Json expected = untouched;
        expected["media"]["disableImageZooming"] = true;
        expected["behaviour"]["enableCheckButton"] = false;
        QCOMPARE(editor.get_activity_data().dump(), expected.dump());
    }

    void multiple_choice_set_settings() {
        MultipleChoiceWidget editor;
        Json expected = editor.get_activity_data();
        mask_sub_content_ids(expected);
        editor.enable_retry->setChecked(false); // shown only
        editor.progress_type->setCurrentText("textual");
        editor.pass_percentage->setValue(75);
        editor.show_intro_page->setChecked(true);
        editor.random_questions->setChecked(true);
        editor.disable_backwards->setChecked(true);
        // enable_retry has no counterpart among these keys, so its change must not reach the
        // record.
        expected["progressType"] = "textual";
        expected["passPercentage"] = 75;
        expected["introPage"]["showIntroPage"] = true;
        expected["randomQuestions"] = true;
        expected["disableBackwardsNavigation"] = true;
        // Masking both records lets the comparison ignore ids regenerated between the two calls.
        Json record = editor.get_activity_data();
        mask_sub_content_ids(record);
        QCOMPARE(record.dump(), expected.dump());
    }

    void alternative_panel_writes_the_same_record_with_type_auto() {
        QuestionInputWidget alternative(2);
        Json record = alternative.get_question_data();
        mask_sub_content_ids(record);
        // The question input panel starts empty, yet its fields are still wrapped in empty
        // paragraphs and divs; answer index 3 exists because a panel starts with four choices.
        QCOMPARE(text_at(record, "/params/question"), QString("<p></p>"));
        QCOMPARE(text_at(record, "/params/answers/3/text"), QString("<div></div>"));
        QCOMPARE(text_at(record, "/params/answers/3/tipsAndFeedback/tip"), QString("<p></p>"));
        QCOMPARE(text_at(record, "/params/behaviour/type"), QString("auto"));

        // Everything else is the question panel's record for the same inputs.
        MultipleChoiceQuestionWidget panel(2);
        // The question panel's sample texts are cleared so that both panels start from the same
        // empty inputs.
        panel.question_text->clear();
        for (ChoiceWidget* choice : panel.choice_widgets)
            for (QLineEdit* input : {choice->choice_text, choice->tip, choice->chosen_feedback,
                                     choice->not_chosen_feedback})
                input->clear();
        Json expected = panel.get_question_data();
        mask_sub_content_ids(expected);
        // Behaviour type auto is the only difference allowed between the two records.
        expected["params"]["behaviour"]["type"] = "auto";
        QCOMPARE(record.dump(2), expected.dump(2));
    }
};

QTEST_MAIN(TestChoiceEditorRecords)
#include "test_choice_editor_records.moc"
