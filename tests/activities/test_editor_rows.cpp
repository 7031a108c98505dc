/*
 * Checks the row areas of the activity editors. These are the rows a new editor starts with, and
 * what happens when the count spin box grows or shrinks them: rows are added or removed at the end
 * and kept rows keep their typed text. They also cover how grown rows are numbered, that rows
 * stack at the top of a tall window, that no widget is left stray, and that records hold one entry
 * per row. Probe and FewRows pair an owned editor with raw pointers and lambdas that point into
 * it, so they are valid only while the owning struct lives.
 */
#include "EditorChecks.h"
#include "StrayWidgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

// Changing an editor's item count keeps what was typed into the rows that stay.
class TestEditorRows : public QObject {
    Q_OBJECT

    // One editor seen through its count, its rows and the first text field of each row.
    struct Probe {
        // Owns the editor. count and layout point into it and every lambda captures the raw editor
        // pointer, so none of them may be used after this Probe is destroyed.
        std::unique_ptr<ActivityWidget> editor;
        QSpinBox* count;
        QVBoxLayout* layout;
        std::function<int()> rows;
        std::function<QFrame*(int)> frame;
        std::function<QString(int)> text;
        std::function<void(int, const QString&)> type;
    };

    // Only crossword and dialog_cards are matched by name; any other kind yields a
    // TrueFalseWidget. Crossword answers are read with text() and the other fields with
    // toPlainText(), because they are different field types.
    static Probe probe(const QString& kind) {
        if (kind == "crossword") {
            auto* e = new CrosswordWidget;
            return {std::unique_ptr<ActivityWidget>(e),
                    e->num_words,
                    e->words_layout,
                    [e] { return int(e->word_widgets.size()); },
                    [e](int i) { return e->word_widgets[i].frame; },
                    [e](int i) { return e->word_widgets[i].answer->text(); },
                    [e](int i, const QString& t) { e->word_widgets[i].answer->setText(t); }};
        }
        if (kind == "dialog_cards") {
            auto* e = new DialogCardsWidget;
            return {std::unique_ptr<ActivityWidget>(e),
                    e->num_cards,
                    e->cards_layout,
                    [e] { return int(e->card_widgets.size()); },
                    [e](int i) { return e->card_widgets[i].frame; },
                    [e](int i) { return e->card_widgets[i].front->toPlainText(); },
                    [e](int i, const QString& t) { e->card_widgets[i].front->setPlainText(t); }};
        }
        auto* e = new TrueFalseWidget;
        return {std::unique_ptr<ActivityWidget>(e),
                e->num_questions,
                e->questions_layout,
                [e] { return int(e->question_widgets.size()); },
                [e](int i) { return e->question_widgets[i].frame; },
                [e](int i) { return e->question_widgets[i].question_text->toPlainText(); },
                [e](int i, const QString& t) {
                    e->question_widgets[i].question_text->setPlainText(t);
                }};
    }

    // Collects the text of every QLabel under widget, nested ones included, because findChildren
    // searches recursively by default.
    static QStringList label_texts(const QWidget& widget) {
        QStringList texts;
        for (const QLabel* label : widget.findChildren<QLabel*>())
            texts.append(label->text());
        return texts;
    }

    // An editor with few rows in one of its row areas, and the frames of those rows.
    struct FewRows {
        std::unique_ptr<ActivityWidget> editor;
        QList<QWidget*> frames;
    };

    // Copies the frame pointers as they are at the call. Rows added later are not in the list, and
    // frames of removed rows would be left dangling.
    template <class Row> static QList<QWidget*> frames_of(const QList<Row>& rows) {
        QList<QWidget*> frames;
        for (const Row& row : rows)
            frames.append(row.frame);
        return frames;
    }

    // Crossword, dialog cards, true/false and single choice are set to 2 rows and multiple choice
    // to 1. Any other area name gives a DragWordsWidget: "drag words" takes its word rows and
    // every other name its distractors.
    static FewRows few_rows(const QString& area) {
        if (area == "crossword") {
            auto* e = new CrosswordWidget;
            e->num_words->setValue(2);
            return {std::unique_ptr<ActivityWidget>(e), frames_of(e->word_widgets)};
        }
        if (area == "dialog cards") {
            auto* e = new DialogCardsWidget;
            e->num_cards->setValue(2);
            return {std::unique_ptr<ActivityWidget>(e), frames_of(e->card_widgets)};
        }
        if (area == "true/false") {
            auto* e = new TrueFalseWidget;
            e->num_questions->setValue(2);
            return {std::unique_ptr<ActivityWidget>(e), frames_of(e->question_widgets)};
        }
        if (area == "single choice") {
            auto* e = new SingleChoiceSetWidget;
            e->num_questions->setValue(2);
            return {std::unique_ptr<ActivityWidget>(e), frames_of(e->question_widgets)};
        }
        if (area == "multiple choice") {
            auto* e = new MultipleChoiceWidget;
            e->num_questions->setValue(1);
            return {std::unique_ptr<ActivityWidget>(e), frames_of(e->question_widgets)};
        }
        auto* e = new DragWordsWidget; // two marked words and two distractors by default
        return {std::unique_ptr<ActivityWidget>(e), area == "drag words"
                                                        ? frames_of(e->word_widgets)
                                                        : frames_of(e->distractor_widgets)};
    }

private slots:
    void rows_stack_from_the_top_data() {
        QTest::addColumn<QString>("area");
        for (const char* area : {"crossword", "dialog cards", "true/false", "drag words",
                                 "drag distractors", "single choice", "multiple choice"})
            QTest::newRow(area) << area;
    }

    void rows_stack_from_the_top() {
        QFETCH(QString, area);
        const FewRows rows = few_rows(area);
        // Shows the second tab, where the test expects the rows, so they get real geometry.
        rows.editor->tab_widget->setCurrentIndex(1);
        rows.editor->resize(900, 2400); // far more height than the rows need
        rows.editor->show();
        // Waiting until the window is exposed ensures a layout pass has run before positions are
        // read.
        QVERIFY(QTest::qWaitForWindowExposed(rows.editor.get()));

        // The layout of the frames' parent widget supplies the margins and spacing the positions
        // are checked against.
        auto* layout = qobject_cast<QBoxLayout*>(rows.frames.first()->parentWidget()->layout());
        QCOMPARE(rows.frames.first()->y(), layout->contentsMargins().top());
        // QRect::bottom() is top + height − 1, hence the +1. A frame at y 10 with height 110 has
        // bottom 119, so with spacing 6 the next frame must start at 126.
        for (qsizetype i = 1; i < rows.frames.size(); ++i)
            QCOMPARE(rows.frames[i]->y(),
                     rows.frames[i - 1]->geometry().bottom() + 1 + layout->spacing());
        const QWidget* last = rows.frames.last();
        // More than 100 pixels of the parent left below the last row shows the rows keep their own
        // height instead of spreading over the window.
        QVERIFY(last->parentWidget()->height() - last->geometry().bottom() > 100);
    }

    // Rows, their panels and everything else an editor shows.
    void every_widget_has_its_place_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind :
             {"crossword", "dialog_cards", "true_false", "drag_words", "fill_blanks", "find_words",
              "single_choice_set", "multiple_choice", "mark_words"})
            QTest::newRow(kind) << kind;
    }
    void every_widget_has_its_place() {
        QFETCH(QString, kind);
        // orphans is declared before the editor, so it is destroyed after it. Both reports are
        // joined and printed when the check fails.
        const stray_widgets::Orphans orphans;
        const std::unique_ptr<ActivityWidget> editor = editor_checks::make_editor(kind);
        const QStringList found = stray_widgets::of(*editor) + orphans.besides(*editor);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(", ")));
    }

    void new_editor_has_default_rows_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("first_text");
        // %1 is filled with the 1-based row number. Row 0 expects "Answer1" for crossword,
        // "Question 1" for cards and "Question 1 text here" for true/false.
        QTest::newRow("crossword") << "crossword" << 5 << "Answer%1";
        QTest::newRow("dialog cards") << "dialog_cards" << 5 << "Question %1";
        QTest::newRow("true/false") << "true_false" << 3 << "Question %1 text here";
    }

    void new_editor_has_default_rows() {
        QFETCH(QString, kind);
        QFETCH(int, rows);
        QFETCH(QString, first_text);
        const Probe p = probe(kind);
        QVERIFY(!p.editor->morvish); // building an editor opens no settings store
        QCOMPARE(p.count->value(), rows);
        QCOMPARE(p.rows(), rows);
        for (int i = 0; i < rows; ++i) {
            QCOMPARE(p.text(i), first_text.arg(i + 1));
            // Row i sits at layout index i, so the rows fill the first layout slots in order.
            QCOMPARE(p.layout->indexOf(p.frame(i)), i);
        }
    }

    // requested is what is typed into the spin box and rows what the editor must end with. The
    // count is clamped to a minimum of 2 for crossword and 1 for cards and quiz, and a maximum of
    // 50. For example, crossword 1 gives 2 rows and cards 99 gives 50.
    void count_change_keeps_rows_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("default_text");
        QTest::newRow("crossword grows") << "crossword" << 7 << 7 << "Answer%1";
        QTest::newRow("crossword shrinks") << "crossword" << 2 << 2 << "Answer%1";
        QTest::newRow("crossword floor") << "crossword" << 1 << 2 << "Answer%1";
        QTest::newRow("crossword ceiling") << "crossword" << 51 << 50 << "Answer%1";
        QTest::newRow("cards grows") << "dialog_cards" << 6 << 6 << "Question %1";
        QTest::newRow("cards shrinks") << "dialog_cards" << 1 << 1 << "Question %1";
        QTest::newRow("cards floor") << "dialog_cards" << 0 << 1 << "Question %1";
        QTest::newRow("cards ceiling") << "dialog_cards" << 99 << 50 << "Question %1";
        QTest::newRow("quiz grows") << "true_false" << 4 << 4 << "Question %1 text here";
        QTest::newRow("quiz shrinks") << "true_false" << 1 << 1 << "Question %1 text here";
        QTest::newRow("quiz floor") << "true_false" << 0 << 1 << "Question %1 text here";
        QTest::newRow("quiz ceiling") << "true_false" << 51 << 50 << "Question %1 text here";
    }

    void count_change_keeps_rows() {
        QFETCH(QString, kind);
        QFETCH(int, requested);
        QFETCH(int, rows);
        QFETCH(QString, default_text);
        const Probe p = probe(kind);
        const int before = p.rows();
        // The typed text holds <, & and >, so kept rows must return it verbatim, neither escaped
        // nor read as markup.
        for (int i = 0; i < before; ++i)
            p.type(i, QString("typed %1 < & >").arg(i));

        // A single setValue must add or drop rows at once; the checks below run without any event
        // loop.
        p.count->setValue(requested);

        QCOMPARE(p.count->value(), rows);
        QCOMPARE(p.rows(), rows);
        QCOMPARE(p.layout->count(), rows + 1); // and the closing stretch
        for (int i = 0; i < rows; ++i) {
            QCOMPARE(p.layout->indexOf(p.frame(i)), i);
            // Rows below the old count keep the typed text, and new rows get the default numbered
            // by position. Growing a crossword from 5 to 7 expects "Answer6" and "Answer7" at
            // indexes 5 and 6. Shrinking or hitting the floor keeps only typed rows.
            QCOMPARE(p.text(i),
                     i < before ? QString("typed %1 < & >").arg(i) : default_text.arg(i + 1));
        }
    }

    // Row index 5 is the sixth word, so its clue and label must say 6, not the count of rows that
    // existed before.
    void grown_rows_are_numbered_from_their_position() {
        CrosswordWidget crossword;
        crossword.num_words->setValue(6);
        const CrosswordWordRow& row = crossword.word_widgets[5];
        QCOMPARE(row.clue->text(), QString("Clue for answer 6"));
        QCOMPARE(row.orientation->currentText(), QString("across"));
        // labelForField returns the label paired with the answer field in the row's QFormLayout.
        auto* form = qobject_cast<QFormLayout*>(row.frame->layout());
        auto* label = qobject_cast<QLabel*>(form->labelForField(row.answer));
        QCOMPARE(label->text(), QString("Word 6 Answer:"));
        // The whole label list is compared as well, so a row gaining, losing or reordering a label
        // fails here too.
        QCOMPARE(label_texts(*row.frame), QStringList({"Word 6 Answer:", "Clue:", "Orientation:"}));

        DialogCardsWidget cards;
        cards.num_cards->setValue(7);
        QCOMPARE(cards.card_widgets[6].back->toPlainText(), QString("Answer 7"));
        form = qobject_cast<QFormLayout*>(cards.card_widgets[6].frame->layout());
        label = qobject_cast<QLabel*>(form->labelForField(cards.card_widgets[6].front));
        QCOMPARE(label->text(), QString("Card 7 Front:"));
        QCOMPARE(label_texts(*cards.card_widgets[6].frame),
                 QStringList({"Card 7 Front:", "Back:"}));

        TrueFalseWidget quiz;
        quiz.num_questions->setValue(4);
        const TrueFalseQuestionRow& question = quiz.question_widgets[3];
        // A true/false row carries a header label "Question 4" ahead of the four form labels.
        QCOMPARE(label_texts(*question.frame),
                 QStringList({"Question 4", "Question Text:", "Correct Answer:",
                              "Correct Feedback:", "Wrong Feedback:"}));
        QCOMPARE(question.correct_answer->currentText(), QString("True"));
        QCOMPARE(question.correct_feedback->text(), QString("Correct! Well done."));
        QCOMPARE(question.wrong_feedback->text(), QString("Incorrect. Try again."));
    }

    // The language is set first because get_activity_data takes it from the settings when it
    // builds a record.
    void record_holds_one_entry_per_row() {
        Morvish().set_language("English");
        CrosswordWidget crossword;
        crossword.num_words->setValue(3);
        // Each row gives one entry in the record list: 3 crossword words give 3 entries under
        // "words", and cards and quiz fill "dialogs" and "questions" the same way.
        QCOMPARE(crossword.get_activity_data()["words"].size(), 3u);
        DialogCardsWidget cards;
        cards.num_cards->setValue(1);
        QCOMPARE(cards.get_activity_data()["dialogs"].size(), 1u);
        TrueFalseWidget quiz;
        quiz.num_questions->setValue(8);
        QCOMPARE(quiz.get_activity_data()["questions"].size(), 8u);
    }
};

// QTEST_MAIN supplies main; the moc include is needed for the Q_OBJECT class declared in this
// .cpp.
QTEST_MAIN(TestEditorRows)
#include "test_editor_rows.moc"
