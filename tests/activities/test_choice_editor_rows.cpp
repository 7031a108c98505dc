/*
 * Exercises the rows and panels of the single choice set, multiple choice and question input
 * editors: their starting texts, placeholders and correct marks, the limits on the choice count,
 * and how changing a question or choice count keeps the rows that remain. Static helpers gather
 * label texts, choice texts and correct marks, so a whole list is checked in one QCOMPARE.
 * single_choice_rows checks which single choice rows get_activity_data writes, and how their text
 * is trimmed and escaped. Other tests build a panel, grow it, and check the stray-widget report,
 * the spin box limits and the scrolling of seven choices.
 */
#include "MultipleChoiceWidget.h"
#include "QuestionInputWidget.h"
#include "SingleChoiceSetWidget.h"
#include "StrayWidgets.h"

#include <QFloat16>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

// The rows and panels of the choice editors: what a new one shows, how count changes treat what
// was typed, and which single choice rows make it into the record.
class TestChoiceEditorRows : public QObject {
    Q_OBJECT

    static QStringList label_texts(const QWidget& widget) {
        // findChildren searches recursively by default, so labels nested in choice rows are
        // gathered too.
        QStringList texts;
        for (const QLabel* label : widget.findChildren<QLabel*>())
            texts.append(label->text());
        return texts;
    }

    // A template, so the same helper takes both ChoiceWidget and ChoiceInputWidget lists;
    // correct_marks is used on both kinds.
    template <class Choice> static QStringList choice_texts(const QList<Choice*>& choices) {
        QStringList texts;
        for (const Choice* choice : choices)
            texts.append(choice->choice_text->text());
        return texts;
    }

    template <class Choice> static QList<bool> correct_marks(const QList<Choice*>& choices) {
        QList<bool> marks;
        for (const Choice* choice : choices)
            marks.append(choice->is_correct->isChecked());
        return marks;
    }

private slots:
    void init() { Morvish().set_language("English"); }

    void single_choice_rows_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("written_question"); // empty: the row is left out
        QTest::addColumn<QStringList>("written_answers");
        QTest::newRow("complete row")
            << "Q?" << QStringList{"a", "b", "c"} << "Q?" << QStringList{"a", "b", "c"};
        // Spaces and tabs around the question and the answers are trimmed.
        QTest::newRow("trimmed") << "  Q?\t" << QStringList{" a ", "b  ", "  c"} << "Q?"
                                 << QStringList{"a", "b", "c"};
        QTest::newRow("typed text escaped")
            << "<b>Q</b> & \"q\"" << QStringList{"a<b", "R&D", "\"c\""}
            << "&lt;b&gt;Q&lt;/b&gt; &amp; &quot;q&quot;"
            << QStringList{"a&lt;b", "R&amp;D", "&quot;c&quot;"};
        // A blank middle answer is dropped and the others close up; two answers are enough to keep
        // the row.
        QTest::newRow("two answers are enough")
            << "Q" << QStringList{"a", "", "c"} << "Q" << QStringList{"a", "c"};
        // A question of spaces only counts as blank, so the whole row is left out.
        QTest::newRow("blank question")
            << "   " << QStringList{"a", "b", "c"} << "" << QStringList{};
        // Only one non-blank answer leaves the row out.
        QTest::newRow("one answer") << "Q" << QStringList{"a", " ", ""} << "" << QStringList{};
        // A blank first answer leaves the row out, although two other answers are filled.
        QTest::newRow("empty first answer has no correct answer")
            << "Q" << QStringList{" ", "b", "c"} << "" << QStringList{};
    }

    void single_choice_rows() {
        QFETCH(QString, question);
        QFETCH(QStringList, answers);
        QFETCH(QString, written_question);
        QFETCH(QStringList, written_answers);
        SingleChoiceSetWidget editor;
        // The row under test sits between two complete rows, so its place in order shows too.
        for (const SingleChoiceQuestionRow& row : editor.question_widgets) {
            row.question_text->setText("Other");
            for (QLineEdit* input : row.answer_inputs)
                input->setText("x");
        }
        const SingleChoiceQuestionRow& row = editor.question_widgets[1];
        row.question_text->setText(question);
        for (int i = 0; i < 3; ++i)
            row.answer_inputs[i]->setText(answers[i]);

        // Only the choices array matters here; a row left out shrinks it from three entries to
        // two.
        const Json choices = editor.get_activity_data()["choices"];
        // When the middle row is dropped, the third row moves up to index 1, so that entry must
        // hold Other.
        if (written_question.isEmpty()) {
            QCOMPARE(choices.size(), size_t(2));
            QCOMPARE(choices[1]["question"], Json("Other"));
            return;
        }
        QCOMPARE(choices.size(), size_t(3));
        QCOMPARE(QString::fromStdString(choices[1]["question"]), written_question);
        QStringList written;
        // Answers are gathered in written order, so a dropped blank shows as a shorter list.
        for (const Json& answer : choices[1]["answers"])
            written.append(QString::fromStdString(answer));
        QCOMPARE(written, written_answers);
    }

    void single_choice_count_change_keeps_the_rows_that_remain() {
        SingleChoiceSetWidget editor;
        QCOMPARE(editor.question_widgets.size(), 3);
        editor.question_widgets[0].question_text->setText("kept");
        editor.question_widgets[2].answer_inputs[2]->setText("kept too");
        // Growing from 3 to 4 keeps the three rows and their text and adds an empty row whose
        // placeholder carries its number.
        editor.num_questions->setValue(4);
        QCOMPARE(editor.question_widgets.size(), 4);
        QCOMPARE(editor.question_widgets[0].question_text->text(), QString("kept"));
        QCOMPARE(editor.question_widgets[2].answer_inputs[2]->text(), QString("kept too"));
        QCOMPARE(editor.question_widgets[3].question_text->text(), QString());
        QCOMPARE(editor.question_widgets[3].question_text->placeholderText(),
                 QString("Enter question 4 here..."));
        // Shrinking to 1 removes rows from the end; the first row keeps its text, and its frame
        // stays at the top of the layout.
        editor.num_questions->setValue(1);
        QCOMPARE(editor.question_widgets.size(), 1);
        QCOMPARE(editor.question_widgets[0].question_text->text(), QString("kept"));
        QCOMPARE(editor.questions_layout->indexOf(editor.question_widgets[0].frame), 0);
    }

    void new_panel_shows_its_number_and_sample_choices() {
        MultipleChoiceQuestionWidget panel(3);
        QVERIFY(label_texts(panel).contains("Question 3"));
        QCOMPARE(panel.question_text->toPlainText(), QString("Question 3 text here"));
        QCOMPARE(panel.num_choices_spinbox->value(), 4);
        QCOMPARE(choice_texts(panel.choice_widgets),
                 QStringList({"Choice 1", "Choice 2", "Choice 3", "Choice 4"}));
        // Only the first sample choice starts marked correct.
        QCOMPARE(correct_marks(panel.choice_widgets), QList<bool>({true, false, false, false}));
        for (const ChoiceWidget* choice : panel.choice_widgets) {
            QCOMPARE(choice->tip->text(), QString("Hint for the user"));
            QCOMPARE(choice->chosen_feedback->text(), QString("Message if selected"));
            QCOMPARE(choice->not_chosen_feedback->text(), QString("Message if not selected"));
            // Choice rows are parented to choices_container, not directly to the panel.
            QCOMPARE(choice->parentWidget(), panel.choices_container);
        }
        QCOMPARE(panel.choice_widgets[1]->choice_text->placeholderText(), QString("Choice 2 text"));
        QVERIFY(!panel.single_point->isChecked());
        QVERIFY(panel.random_answers->isChecked());
    }

    // The two question panels, with their choice rows, as they come and once grown.
    void every_widget_of_a_panel_has_its_place_data() {
        QTest::addColumn<bool>("alternative");
        QTest::newRow("multiple choice panel") << false;
        QTest::newRow("question input panel") << true;
    }
    void every_widget_of_a_panel_has_its_place() {
        QFETCH(bool, alternative);
        // Built before the panel, so the snapshot comes before anything the panel creates.
        const stray_widgets::Orphans orphans;
        // Owns whichever panel the row selects and deletes it when the test ends.
        std::unique_ptr<QWidget> panel;
        if (alternative) {
            auto* input_panel = new QuestionInputWidget(1);
            panel.reset(input_panel);
            // Growing to seven choices, the maximum, brings rows added after construction into the
            // check.
            input_panel->num_choices->setValue(7);
        } else {
            auto* choice_panel = new MultipleChoiceQuestionWidget(1);
            panel.reset(choice_panel);
            choice_panel->num_choices_spinbox->setValue(7);
        }
        // Stray widgets found in the panel and orphans outside it are joined into one list; on
        // failure, QVERIFY2 prints their names.
        const QStringList found = stray_widgets::of(*panel) + orphans.besides(*panel);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(", ")));
    }

    void choice_count_stays_between_two_and_seven() {
        MultipleChoiceQuestionWidget panel(1);
        QuestionInputWidget alternative(1);
        // Each spin box clamps 1 up to 2 and 8 down to 7; since 8 is set last, both panels end
        // with seven choice rows.
        for (QSpinBox* count : {panel.num_choices_spinbox, alternative.num_choices}) {
            count->setValue(1);
            QCOMPARE(count->value(), 2);
            count->setValue(8);
            QCOMPARE(count->value(), 7);
        }
        QCOMPARE(panel.choice_widgets.size(), 7);
        QCOMPARE(alternative.choice_widgets.size(), 7);
    }

    void choice_count_change_keeps_the_rows_that_remain() {
        MultipleChoiceQuestionWidget panel(1);
        panel.choice_widgets[0]->choice_text->setText("typed");
        // Moving the correct mark from choice 1 to choice 3 checks that marks survive the
        // regrowth, not only texts.
        panel.choice_widgets[0]->is_correct->setChecked(false);
        panel.choice_widgets[2]->is_correct->setChecked(true);
        // Growing to 5 keeps the first four rows' text and marks and adds Choice 5 unmarked.
        panel.num_choices_spinbox->setValue(5);
        QCOMPARE(choice_texts(panel.choice_widgets),
                 QStringList({"typed", "Choice 2", "Choice 3", "Choice 4", "Choice 5"}));
        QCOMPARE(correct_marks(panel.choice_widgets),
                 QList<bool>({false, false, true, false, false}));
        // Shrinking to 3 removes rows from the end only.
        panel.num_choices_spinbox->setValue(3);
        QCOMPARE(choice_texts(panel.choice_widgets),
                 QStringList({"typed", "Choice 2", "Choice 3"}));
        panel.update_choices(); // an explicit call with the count unchanged loses nothing
        QCOMPARE(panel.choice_widgets[0]->choice_text->text(), QString("typed"));
        // The record follows the current row count: three answers.
        QCOMPARE(panel.get_question_data()["params"]["answers"].size(), size_t(3));
    }

    void question_count_change_keeps_the_panels_that_remain() {
        MultipleChoiceWidget editor;
        QCOMPARE(editor.question_widgets.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // For these panels, frame and widget point to the same object; panel numbers start at
            // 1.
            QCOMPARE(editor.question_widgets[i].frame, editor.question_widgets[i].widget);
            QCOMPARE(editor.question_widgets[i].widget->question_number, i + 1);
        }
        editor.question_widgets[0].widget->question_text->setPlainText("typed");
        // Panel 1's count of six choices must also survive the question count change.
        editor.question_widgets[0].widget->num_choices_spinbox->setValue(6);
        editor.num_questions->setValue(4);
        QCOMPARE(editor.question_widgets.size(), 4);
        QCOMPARE(editor.question_widgets[0].widget->question_text->toPlainText(), QString("typed"));
        QCOMPARE(editor.question_widgets[0].widget->choice_widgets.size(), 6);
        // The added fourth panel gets the default sample question text with its own number.
        QCOMPARE(editor.question_widgets[3].widget->question_text->toPlainText(),
                 QString("Question 4 text here"));
        editor.num_questions->setValue(1);
        QCOMPARE(editor.question_widgets.size(), 1);
        // After shrinking, the record holds one question, the panel that was kept.
        QCOMPARE(editor.get_activity_data()["questions"].size(), size_t(1));
        QCOMPARE(editor.question_widgets[0].widget->question_text->toPlainText(), QString("typed"));
    }

    void alternative_panel_starts_empty_with_hints() {
        QuestionInputWidget panel(2);
        QVERIFY(label_texts(panel).contains("Question 2"));
        // Unlike the multiple choice panel, the question text starts empty, and the sample text
        // appears only as a placeholder.
        QCOMPARE(panel.question_text->toPlainText(), QString());
        QCOMPARE(panel.question_text->placeholderText(), QString("Question 2 text here"));
        QCOMPARE(panel.choice_widgets.size(), 4);
        QCOMPARE(correct_marks(panel.choice_widgets), QList<bool>({true, false, false, false}));
        for (int i = 0; i < 4; ++i) {
            const ChoiceInputWidget& choice = *panel.choice_widgets[i];
            QVERIFY(label_texts(choice).contains(QString("Choice %1").arg(i + 1)));
            QCOMPARE(choice.choice_text->text(), QString());
            QCOMPARE(choice.tip->text(), QString());
            QCOMPARE(choice.tip->placeholderText(), QString("Hint for this choice"));
        }

        // A choice row built without a parent has none; one given the panel takes the panel as its
        // parent.
        ChoiceInputWidget loose(1);
        QCOMPARE(loose.parentWidget(), nullptr);
        ChoiceInputWidget held(1, &panel);
        QCOMPARE(held.parentWidget(), &panel);
    }

    void seven_alternative_choices_scroll_within_their_area() {
        QuestionInputWidget panel(1);
        panel.num_choices->setValue(7);
        panel.resize(600, 900);
        panel.show();
        // Waiting for exposure gives the scroll area a real laid-out geometry before it is
        // measured.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // In a panel 900 pixels tall, seven choices still sit in an area at most 300 pixels tall,
        // and a positive scroll bar maximum shows that the content overflows it.
        QVERIFY(panel.choices_scroll->height() <= 300);
        QVERIFY(panel.choices_scroll->verticalScrollBar()->maximum() > 0);
    }
};

QTEST_MAIN(TestChoiceEditorRows)
#include "test_choice_editor_rows.moc"
