/*
 * Exercises DragWordsWidget: how it turns (*…*) marks in text_field into word rows, at most 20 of
 * them, and keeps num_words in step with them. It also checks how get_activity_data writes the
 * text, distractors, task description and behaviour. word_rows and distractor_rows read the rows'
 * texts in order, and numbered_marks and numbered_words build matching mark and word lists. init
 * clears Morvish settings, so every test starts from the editor's default words and distractors.
 */
#include "DragWordsWidget.h"
#include "Morvish.h"

#include <QFloat16>
#include <QTest>

namespace {

QStringList word_rows(const DragWordsWidget& editor) {
    QStringList words;
    for (const DragWordsWordRow& row : editor.word_widgets)
        words.append(row.word_text->text());
    return words;
}

QStringList distractor_rows(const DragWordsWidget& editor) {
    QStringList texts;
    for (const DragWordsDistractorRow& row : editor.distractor_widgets)
        texts.append(row.distractor_text->text());
    return texts;
}

// numbered_marks(3) gives "(*w1*) (*w2*) (*w3*)", which pairs with numbered_words(3).
QString numbered_marks(int count) {
    QStringList marks;
    for (int i = 1; i <= count; ++i)
        marks.append(QStringLiteral("(*w%1*)").arg(i));
    return marks.join(' ');
}

QStringList numbered_words(int count) {
    QStringList words;
    for (int i = 1; i <= count; ++i)
        words.append(QStringLiteral("w%1").arg(i));
    return words;
}

} // namespace

class TestDragWordsWidget : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, so no stored settings change the defaults the tests expect.
    void init() { Morvish().settings.clear(); }

    void starts_with_the_example_words_and_default_distractors() {
        DragWordsWidget editor;
        QCOMPARE(editor.num_words->value(), 2);
        QCOMPARE(word_rows(editor), QStringList({"quick", "lazy"}));
        QCOMPARE(editor.num_distractors->value(), 2);
        QCOMPARE(distractor_rows(editor), QStringList({"distractor1", "distractor2"}));
        // The first tab is expected to be titled "Settings".
        QCOMPARE(editor.tab_widget->tabText(0), QString("Settings"));
    }

    void extracts_the_marked_words_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("rows");
        // Text with no marks still leaves one empty row and a count of 1.
        QTest::newRow("empty text") << "" << 1 << QStringList({""});
        // Only the first 20 of the 25 marks become rows.
        QTest::newRow("25 marks shows the first 20")
            << numbered_marks(25) << 20 << numbered_words(20);
        // A word marked twice gives two rows.
        QTest::newRow("repeated word") << "(*sun*) and (*sun*)" << 2 << QStringList({"sun", "sun"});
        QTest::newRow("spaces kept") << "a (* ice cream *)" << 1 << QStringList({" ice cream "});
        QTest::newRow("empty mark") << "(**) then (*b*)" << 2 << QStringList({"", "b"});
        // A mark that spans a line break is not read as a word, so only (*c*) gives a row.
        QTest::newRow("mark across a line break")
            << "(*split\nword*) and (*c*)" << 1 << QStringList({"c"});
        QTest::newRow("line breaks between marks")
            << "(*a*)\n(*b*)\n(*c*)" << 3 << QStringList({"a", "b", "c"});
    }
    void extracts_the_marked_words() {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QStringList, rows);
        DragWordsWidget editor;
        editor.text_field->setPlainText(text);
        QCOMPARE(editor.num_words->value(), count);
        QCOMPARE(word_rows(editor), rows);
        // The layout holds one item per row plus a closing stretch, so this count also shows that
        // rows from the earlier text were removed.
        QCOMPARE(editor.words_layout->count(), rows.size() + 1); // old rows out, the stretch stays
    }

    void text_field_keeps_every_mark_in_the_player_form_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("text_field");
        QTest::newRow("empty") << ""
                               << "";
        // textField keeps all 25 marks, with no 20-row cap, and drops their brackets; removing
        // every '(' and ')' works here only because the marks contain no others.
        QTest::newRow("25 marks") << numbered_marks(25)
                                  << numbered_marks(25).remove('(').remove(')');
        // Only the one-line mark (*a*) becomes *a*; the mark that spans a line break and the plain
        // "(y)" are kept as typed.
        QTest::newRow("line breaks and an unmatched mark") << "(*a*) x\n(*b\nc*) (y)"
                                                           << "*a* x\n(*b\nc*) (y)";
        // An empty mark becomes "**", and the markup outside it is escaped.
        QTest::newRow("empty mark and markup escaped") << "(**) <b>&</b>"
                                                       << "** &lt;b&gt;&amp;&lt;/b&gt;";
        // Escaping changes only the characters inside and between marks, never the asterisks, and
        // quotes become &quot;.
        QTest::newRow("marks survive escaping") << "(*R&D*) \"x\" (*<i>*)"
                                                << "*R&amp;D* &quot;x&quot; *&lt;i&gt;*";
    }
    void text_field_keeps_every_mark_in_the_player_form() {
        QFETCH(QString, text);
        QFETCH(QString, text_field);
        DragWordsWidget editor;
        editor.text_field->setPlainText(text);
        QCOMPARE(QString::fromStdString(editor.get_activity_data()["textField"]), text_field);
    }

    void hand_set_count_shows_empty_rows_until_the_text_changes() {
        DragWordsWidget editor;
        // Setting the count by hand gives empty rows and ignores the marks in the text.
        editor.num_words->setValue(5);
        QCOMPARE(word_rows(editor), QStringList({"", "", "", "", ""}));
        QCOMPARE(editor.words_layout->count(), 5 + 1); // and the closing stretch
        // Ctrl+End moves to the end of the text so that the typed "!" edits it; any edit re-reads
        // the marks and resets the count to 2.
        QTest::keyClick(editor.text_field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor.text_field, "!");
        QCOMPARE(editor.num_words->value(), 2);
        QCOMPARE(word_rows(editor), QStringList({"quick", "lazy"}));
    }

    void update_words_without_list_reads_the_text_and_keeps_the_count() {
        DragWordsWidget editor;
        editor.num_words->setValue(3);
        // Called with no list, update_words reads the marks but keeps the count of 3, so the third
        // row is empty.
        editor.update_words();
        QCOMPARE(word_rows(editor), QStringList({"quick", "lazy", ""}));
        QCOMPARE(editor.num_words->value(), 3);
    }

    void distractors_value_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("distractors");
        // Each row is trimmed and wrapped in asterisks, blank rows are dropped, and the results
        // are joined with no separator.
        QTest::newRow("blanks trimmed, empty dropped")
            << QStringList({"  a ", "", "b"}) << "*a**b*";
        QTest::newRow("all blank") << QStringList({" ", "", "\t"}) << "";
        QTest::newRow("no rows") << QStringList() << "";
        QTest::newRow("inner space kept") << QStringList({"ice cream"}) << "*ice cream*";
        QTest::newRow("escaped inside the marks")
            << QStringList({"<b>", "R&D", "\"q\""}) << "*&lt;b&gt;**R&amp;D**&quot;q&quot;*";
    }
    void distractors_value() {
        QFETCH(QStringList, rows);
        QFETCH(QString, distractors);
        DragWordsWidget editor;
        // The count is set first so that the rows exist before their texts are filled in.
        editor.num_distractors->setValue(int(rows.size()));
        for (int i = 0; i < rows.size(); ++i)
            editor.distractor_widgets[i].distractor_text->setText(rows[i]);
        QCOMPARE(QString::fromStdString(editor.get_activity_data()["distractors"]), distractors);
    }

    void changing_the_distractor_count_keeps_the_remaining_rows() {
        DragWordsWidget editor;
        editor.distractor_widgets[0].distractor_text->setText("typed");
        // Growing the count keeps the edited row and the second default, then adds "distractor3".
        editor.num_distractors->setValue(3);
        QCOMPARE(distractor_rows(editor), QStringList({"typed", "distractor2", "distractor3"}));
        editor.num_distractors->setValue(1);
        QCOMPARE(distractor_rows(editor), QStringList({"typed"}));
        // One row plus the closing stretch.
        QCOMPARE(editor.distractors_layout->count(), 1 + 1);
        editor.num_distractors->setValue(0);
        QVERIFY(editor.distractor_widgets.isEmpty());
        // Asking for 25 distractor rows gives only 20.
        editor.num_distractors->setValue(25);
        QCOMPARE(editor.distractor_widgets.size(), 20);
    }

    void escapes_the_task_description_inside_its_markup() {
        DragWordsWidget editor;
        editor.task_description->setPlainText("x < y & \"R&D\" <b>");
        // The description is escaped and then wrapped in <p><strong>.
        QCOMPARE(editor.get_activity_data()["taskDescription"],
                 "<p><strong>x &lt; y &amp; &quot;R&amp;D&quot; &lt;b&gt;</strong></p>");
    }

    void behaviour_follows_the_boxes() {
        DragWordsWidget editor;
        editor.enable_retry->setChecked(false);
        editor.instant_feedback->setChecked(true);
        // The dumped strings are compared, so the keys must come out in this order as well as with
        // these values.
        QCOMPARE(editor.get_activity_data()["behaviour"].dump(),
                 std::string(R"({"enableRetry":false,"enableSolutionsButton":true,)"
                             R"("enableCheckButton":true,"instantFeedback":true})"));
    }
};

QTEST_MAIN(TestDragWordsWidget)
#include "test_drag_words_widget.moc"
