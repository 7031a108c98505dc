#include "MarkWordsWidget.h"
#include "MultipleChoiceQuestionWidget.h"
#include "MultipleChoiceWidget.h"
#include "PlayerTextTable.h"
#include "QuestionInputWidget.h"
#include "SingleChoiceSetWidget.h"

#include <QComboBox>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>

// The content records of the single choice set, multiple choice set and mark the words editors.
class TestChoiceEditorRecords : public QObject {
    Q_OBJECT

    static std::unique_ptr<ActivityWidget> make_editor(const QString& kind) {
        if (kind == "single_choice_set")
            return std::make_unique<SingleChoiceSetWidget>();
        if (kind == "multiple_choice")
            return std::make_unique<MultipleChoiceWidget>();
        return std::make_unique<MarkWordsWidget>();
    }

    // Fresh UUIDs cannot be compared: check their canonical version-4 form, then mask them.
    static void mask_sub_content_ids(Json& value, QStringList* ids = nullptr) {
        static const QRegularExpression uuid(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        if (value.is_object() && value.contains("subContentId")) {
            const auto id = QString::fromStdString(value["subContentId"].get<std::string>());
            QVERIFY2(uuid.match(id).hasMatch(), qPrintable(id));
            if (ids)
                ids->append(id);
            value["subContentId"] = "<uuid>";
        }
        if (value.is_structured())
            for (auto& child : value)
                mask_sub_content_ids(child, ids);
    }

    static Json golden(const QString& name) {
        QFile file(QFINDTESTDATA("golden/" + name + ".json"));
        if (!file.open(QIODevice::ReadOnly))
            return Json();
        return Json::parse(file.readAll().toStdString());
    }

    static QString text_at(const Json& record, const QString& pointer) {
        const Json& value = record.at(Json::json_pointer(pointer.toStdString()));
        return QString::fromStdString(value.get<std::string>());
    }

    static void same_shape(const Json& a, const Json& b) {
        QCOMPARE(a.type(), b.type());
        QCOMPARE(a.size(), b.size());
        if (a.is_object())
            for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
                QCOMPARE(ia.key(), ib.key());
                same_shape(ia.value(), ib.value());
            }
    }

private slots:
    void init() { Morvish().set_language("English"); }

    void untouched_english_record_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("single choice set") << "single_choice_set";
        QTest::newRow("multiple choice set") << "multiple_choice";
        QTest::newRow("mark the words") << "mark_words";
    }

    void untouched_english_record() {
        QFETCH(QString, kind);
        Json record = make_editor(kind)->get_activity_data();
        mask_sub_content_ids(record);
        const std::string written = record.dump(2, ' ', false) + "\n";
        const std::string expected = golden(kind + "_english").dump(2, ' ', false) + "\n";
        if (written != expected) {
            QFile actual(QDir::temp().filePath(kind + "_english.actual.json"));
            QVERIFY(actual.open(QIODevice::WriteOnly));
            actual.write(QByteArray::fromStdString(written));
            QFAIL(qPrintable("record differs, see " + actual.fileName()));
        }
    }

    void lone_panel_record_matches_its_place_in_the_set() {
        MultipleChoiceQuestionWidget panel(2);
        Json record = panel.get_question_data();
        mask_sub_content_ids(record);
        QCOMPARE(record.dump(2), golden("multiple_choice_english")["questions"][1].dump(2));
        QVERIFY(record["params"]["answers"][0]["correct"].is_boolean());
        QVERIFY(panel.morvish);
    }

    void player_texts_follow_language_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("single Japanese total first") << "single_choice_set"
                                                     << "Japanese"
                                                     << "/l10n/slideOfTotal"
                                                     << ":total 枚中 :num 枚目";
        QTest::newRow("single French spaced mark") << "single_choice_set"
                                                   << "French"
                                                   << "/l10n/correctText"
                                                   << "Correct !";
        QTest::newRow("single Spanish inverted mark") << "single_choice_set"
                                                      << "Spanish"
                                                      << "/l10n/incorrectText"
                                                      << "¡Incorrecto!";
        QTest::newRow("single Polish feedback") << "single_choice_set"
                                                << "Polish"
                                                << "/overallFeedback/0/feedback"
                                                << "Masz :numcorrect z :maxscore poprawnych";
        QTest::newRow("single unknown") << "single_choice_set"
                                        << "Klingon"
                                        << "/overallFeedback/0/feedback"
                                        << "You got :numcorrect of :maxscore correct";
        QTest::newRow("panel German check") << "multiple_choice"
                                            << "German"
                                            << "/questions/0/params/UI/checkAnswerButton"
                                            << "Prüfen";
        QTest::newRow("panel German score") << "multiple_choice"
                                            << "German"
                                            << "/questions/1/params/UI/scoreBarLabel"
                                            << "Sie haben :num von :total Punkten erreicht";
        QTest::newRow("panel Turkish score uses the player's placeholders")
            << "multiple_choice"
            << "Turkish"
            << "/questions/2/params/UI/scoreBarLabel"
            << ":total üzerinden :num puan aldınız";
        QTest::newRow("panel French confirm") << "multiple_choice"
                                              << "French"
                                              << "/questions/0/params/confirmRetry/body"
                                              << "Êtes-vous sûr de vouloir réessayer ?";
        QTest::newRow("panel Spanish confirm without blank")
            << "multiple_choice"
            << "Spanish"
            << "/questions/0/params/confirmCheck/header"
            << "¿Terminar?";
        QTest::newRow("panel unknown") << "multiple_choice"
                                       << "english"
                                       << "/questions/0/params/confirmCheck/header"
                                       << "Finish ?";
        QTest::newRow("mark Spanish") << "mark_words"
                                      << "Spanish"
                                      << "/correctAnswer"
                                      << "¡Correcto!";
        QTest::newRow("mark Japanese band") << "mark_words"
                                            << "Japanese"
                                            << "/overallFeedback/0/feedback"
                                            << "@total 点中 @score 点を獲得しました。";
        QTest::newRow("mark Hindi score") << "mark_words"
                                          << "Hindi"
                                          << "/scoreBarLabel"
                                          << "आपने :total में से :num अंक प्राप्त किए";
        QTest::newRow("mark unknown") << "mark_words"
                                      << ""
                                      << "/missedAnswer"
                                      << "Missed!";
    }

    void player_texts_follow_language() {
        QFETCH(QString, kind);
        QFETCH(QString, language);
        QFETCH(QString, pointer);
        QFETCH(QString, expected);
        auto editor = make_editor(kind);
        const Json english = editor->get_activity_data();
        Morvish().set_language(language);
        const Json record = editor->get_activity_data();
        QCOMPARE(text_at(record, pointer), expected);
        // Only the texts change: the same keys in the same order, the same items.
        same_shape(record, english);
    }

    void set_level_texts_come_from_the_true_false_tables_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("table_language");
        QTest::addColumn<QString>("start");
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
        const Json record = MultipleChoiceWidget().get_activity_data();
        const PlayerTextTable set_texts(":/editors/data/true_false_g.json");
        const Json& entry = set_texts.languages().at(table_language.toStdString());
        QCOMPARE(text_at(record, "/introPage/startButtonText"), start);
        QCOMPARE(record["endGame"].dump(), entry["endGame"].dump());
        QCOMPARE(record["texts"].dump(), entry["texts"].dump());
        QCOMPARE(record["override"].dump(), std::string(R"({"checkButton":true})"));
    }

    void sub_content_ids_are_new_at_every_call() {
        SingleChoiceSetWidget single;
        for (const auto& row : single.question_widgets) {
            row.question_text->setText("Q");
            row.answer_inputs[0]->setText("right");
            row.answer_inputs[1]->setText("wrong");
        }
        MultipleChoiceWidget multiple;
        for (ActivityWidget* editor :
             {static_cast<ActivityWidget*>(&single), static_cast<ActivityWidget*>(&multiple)}) {
            QStringList ids;
            Json first = editor->get_activity_data();
            Json second = editor->get_activity_data();
            mask_sub_content_ids(first, &ids);
            mask_sub_content_ids(second, &ids);
            QCOMPARE(first.dump(), second.dump());
            QCOMPARE(ids.size(), 6);
            QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 6);
        }
    }

    void teacher_text_is_escaped_inside_markup_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("expected");
        const QString markup = R"(a < b & "c" > d)";
        const QString escaped = "a &lt; b &amp; &quot;c&quot; &gt; d";
        QTest::newRow("question") << "question" << markup << "/params/question"
                                  << "<p>" + escaped + "</p>";
        QTest::newRow("question line break kept") << "question"
                                                  << "one\ntwo"
                                                  << "/params/question"
                                                  << "<p>one\ntwo</p>";
        QTest::newRow("choice") << "choice" << markup << "/params/answers/1/text"
                                << "<div>" + escaped + "</div>";
        QTest::newRow("tip") << "tip" << markup << "/params/answers/1/tipsAndFeedback/tip"
                             << "<p>" + escaped + "</p>";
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
        QTest::newRow("task") << "task" << markup << "/taskDescription"
                              << "<p>" + escaped + "</p>\n";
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
        const bool on_panel = !pointer.startsWith("/t");
        const Json record = on_panel ? panel.get_question_data() : mark_words.get_activity_data();
        QCOMPARE(text_at(record, pointer), expected);
    }

    void mark_words_line_breaks_data() {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("task_description");
        QTest::addColumn<QString>("text_field");
        QTest::newRow("two-line task stays one paragraph") << "Find\nthe words"
                                                           << "*a*"
                                                           << "<p>Find\nthe words</p>\n"
                                                           << "*a*";
        QTest::newRow("every break of the text, a trailing one too") << "T"
                                                                     << "*a*\n\nb\n"
                                                                     << "<p>T</p>\n"
                                                                     << "*a*<br><br>b<br>";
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
        for (QLineEdit* field :
             {editor.correct_answer, editor.incorrect_answer, editor.missed_answer,
              editor.display_solution_description, editor.score_bar_label,
              editor.check_answer_button, editor.try_again_button, editor.show_solution_button,
              editor.submit_answer_button})
            field->setText("changed");
        editor.overall_feedback->setPlainText("changed");
        editor.num_words->setValue(9);
        QCOMPARE(editor.get_activity_data().dump(), untouched.dump());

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
        expected["progressType"] = "textual";
        expected["passPercentage"] = 75;
        expected["introPage"]["showIntroPage"] = true;
        expected["randomQuestions"] = true;
        expected["disableBackwardsNavigation"] = true;
        Json record = editor.get_activity_data();
        mask_sub_content_ids(record);
        QCOMPARE(record.dump(), expected.dump());
    }

    void alternative_panel_writes_the_same_record_with_type_auto() {
        QuestionInputWidget alternative(2);
        Json record = alternative.get_question_data();
        mask_sub_content_ids(record);
        QCOMPARE(text_at(record, "/params/question"), QString("<p></p>"));
        QCOMPARE(text_at(record, "/params/answers/3/text"), QString("<div></div>"));
        QCOMPARE(text_at(record, "/params/answers/3/tipsAndFeedback/tip"), QString("<p></p>"));
        QCOMPARE(text_at(record, "/params/behaviour/type"), QString("auto"));

        // Everything else is the question panel's record for the same inputs.
        MultipleChoiceQuestionWidget panel(2);
        panel.question_text->clear();
        for (ChoiceWidget* choice : panel.choice_widgets)
            for (QLineEdit* input : {choice->choice_text, choice->tip, choice->chosen_feedback,
                                     choice->not_chosen_feedback})
                input->clear();
        Json expected = panel.get_question_data();
        mask_sub_content_ids(expected);
        expected["params"]["behaviour"]["type"] = "auto";
        QCOMPARE(record.dump(2), expected.dump(2));
    }
};

QTEST_MAIN(TestChoiceEditorRecords)
#include "test_choice_editor_records.moc"
