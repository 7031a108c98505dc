/*
 * Checks the fill-in-the-blanks editor from outside: which groups sit on which of its two tabs,
 * how get_activity_data turns the typed text into escaped questions and text, how the static
 * parse_text_with_blanks swaps marked words for blanks and collects their answers, and which
 * behaviour flags the record carries. Every test builds its own FillBlanksWidget after init has
 * cleared the stored settings, and reads the record only after the widgets are set, so the record
 * shows their state at that moment.
 */
#include "EditorChecks.h"
#include "FillBlanksWidget.h"
#include "Morvish.h"

#include <QFloat16>
#include <QGroupBox>
#include <QTest>

using editor_checks::group_titles;

class TestFillBlanksWidget : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, so that no test starts with settings an earlier one stored.
    void init() { Morvish().settings.clear(); }

    void groups_stand_on_their_tabs() {
        FillBlanksWidget editor;
        QCOMPARE(group_titles(editor.settings_tab),
                 QStringList({"Basic Settings", "Button Labels", "Behavior Settings"}));
        QCOMPARE(group_titles(editor.content_tab), QStringList({"Feedback Messages"}));
    }

    // The same input goes into the text and the task description; written is what the record must
    // hold for both, HTML-escaped with the asterisks kept, so "&" inside a mark still becomes
    // "&amp;".
    void questions_hold_the_whole_text_as_one_element_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("emptied") << ""
                                 << "";
        QTest::newRow("five lines") << "*a*\n*b*\nc\n\n*e*"
                                    << "*a*\n*b*\nc\n\n*e*";
        QTest::newRow("markup escaped, marks kept")
            << "x < y & *R&D* \"<b>q</b>\""
            << "x &lt; y &amp; *R&amp;D* &quot;&lt;b&gt;q&lt;/b&gt;&quot;";
    }
    void questions_hold_the_whole_text_as_one_element() {
        QFETCH(QString, text);
        QFETCH(QString, written);
        FillBlanksWidget editor;
        editor.text_content->setPlainText(text);
        editor.task_description->setPlainText(text);
        const Json record = editor.get_activity_data();
        // The whole text, line breaks included, is a single element of questions rather than one
        // per line: the five-line row gives an array holding one string.
        QCOMPARE(record["questions"], Json::array({written.toStdString()}));
        QCOMPARE(record["text"], written.toStdString()); // plain text: no markup around it
    }

    // Each pair of asterisks on one line becomes eleven underscores, and its inner text, spaces
    // kept, becomes the next answer in order. "*Berlin* is in *Germany*." gives two blanks and the
    // answers Berlin, Germany. An asterisk without a partner on its line, or a pair split by a
    // line break, stays as written and gives no answer.
    void parse_text_with_blanks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("blanked");
        QTest::addColumn<QStringList>("answers");
        QTest::newRow("two marks")
            << "*Berlin* is in *Germany*."
            << "___________ is in ___________." << QStringList({"Berlin", "Germany"});
        QTest::newRow("empty mark") << "a ** b"
                                    << "a ___________ b" << QStringList({""});
        QTest::newRow("spaces kept") << "* two words *"
                                     << "___________" << QStringList({" two words "});
        QTest::newRow("no marks") << "plain text"
                                  << "plain text" << QStringList();
        QTest::newRow("lone asterisk after a mark") << "*x* and *"
                                                    << "___________ and *" << QStringList({"x"});
        QTest::newRow("mark across a line break") << "*a\nb* c"
                                                  << "*a\nb* c" << QStringList();
        QTest::newRow("one mark per line") << "*a*\n*b*"
                                           << "___________\n___________" << QStringList({"a", "b"});
    }
    void parse_text_with_blanks() {
        QFETCH(QString, text);
        QFETCH(QString, blanked);
        QFETCH(QStringList, answers);
        // Static, so no editor is built; the result is the blanked text and the answers.
        const auto [result_text, result_answers] = FillBlanksWidget::parse_text_with_blanks(text);
        QCOMPARE(result_text, blanked);
        QCOMPARE(result_answers, answers);
    }

    // Only the four boxes set here reach the record. The other six flags hold fixed values
    // whatever the editor shows, and the dump gives all ten in this order.
    void behaviour_follows_four_boxes_and_keeps_six_fixed_flags() {
        FillBlanksWidget editor;
        editor.enable_retry->setChecked(false);
        editor.enable_solutions_button->setChecked(false);
        editor.auto_check->setChecked(true);
        editor.case_sensitive->setChecked(false);
        QCOMPARE(editor.get_activity_data()["behaviour"].dump(),
                 std::string(R"({"enableRetry":false,"enableSolutionsButton":false,)"
                             R"("autoCheck":true,"caseSensitive":false,)"
                             R"("showSolutionsRequiresInput":true,"separateLines":false,)"
                             R"("confirmCheckDialog":false,"confirmRetryDialog":false,)"
                             R"("enableCheckButton":true,"acceptSpellingErrors":false})"));
    }

    // The shown labels and messages and the blank count do not reach the record: after each is set
    // to another value, the dump still matches the one taken before.
    void shown_labels_and_messages_leave_the_record_unchanged() {
        FillBlanksWidget editor;
        const std::string before = editor.get_activity_data().dump();
        for (QLineEdit* field :
             {editor.check_button, editor.try_again_button, editor.show_solution_button,
              editor.not_filled_message, editor.correct_answer_message, editor.wrong_answer_message,
              editor.score_message})
            field->setText("changed");
        editor.num_blanks->setValue(20);
        QCOMPARE(editor.get_activity_data().dump(), before);
    }
};

QTEST_MAIN(TestFillBlanksWidget)
#include "test_fill_blanks_widget.moc"
