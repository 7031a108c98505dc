/*
 * Tests the editor's building blocks: ActivityWidget's title, tabs and frame, and its empty base
 * record; EditorForms::lines_group's layout; the least room of a field placed in an editor; and
 * ItemRows::resize growing and shrinking a list of rows in a layout that ends in a stretch. Each
 * test builds its own widgets. The tests that read positions or widths first show their widget and
 * wait until it is exposed, so that layouts have run.
 */
#include "ActivityWidget.h"
#include "EditorForms.h"
#include "EditorPanelChecks.h"
#include "ItemRows.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

class TestActivityWidget : public QObject {
    Q_OBJECT

    struct Row {
        QFrame* frame;
        // The line edit is made a child of the frame, so it goes with the frame when a row is
        // removed.
        QLineEdit* text;
    };

private slots:
    void builds_title_and_two_tabs() {
        ActivityWidget widget("Crossword");
        QCOMPARE(widget.findChild<QLabel*>()->text(), QString("Crossword Generator"));
        QCOMPARE(widget.tab_widget->count(), 2);
        QCOMPARE(widget.tab_widget->tabText(0), QString("Settings"));
        QCOMPARE(widget.tab_widget->tabText(1), QString("Content"));
        QCOMPARE(widget.frameShape(), QFrame::Box);
        // An empty name still gets the suffix, which leaves the title " Generator" with its
        // leading space.
        QCOMPARE(ActivityWidget("").findChild<QLabel*>()->text(), QString(" Generator"));
    }

    void base_record_is_a_new_empty_object() {
        ActivityWidget widget("X");
        QVERIFY(widget.get_activity_data() == Json::object());
        // Called only to show that the base's export returns without throwing.
        widget.export_h5p(); // nothing happens
    }

    // A group of several lines holds the widgets of each line, and shows the lines one below the
    // other.
    void a_group_of_lines_holds_every_line() {
        auto* first = new QCheckBox("First");
        auto* beside = new QCheckBox("Beside");
        auto* below = new QCheckBox("Below");
        // The check boxes are made without parents; the group adopts them (checked below), so
        // deleting the group frees all three.
        const std::unique_ptr<QGroupBox> group(
            EditorForms::lines_group("Lines", {{first, beside}, {below}}));
        for (const QWidget* widget : {first, beside, below})
            QCOMPARE(widget->parentWidget(), group.get());
        group->show();
        QVERIFY(QTest::qWaitForWindowExposed(group.get()));
        // Widgets of one inner list share a line, so they share a y; the next list's widget lies
        // wholly below the first line.
        QCOMPARE(beside->y(), first->y());
        QVERIFY(below->y() > first->geometry().bottom());
    }

    // A field made in an editor keeps room for 15 average characters, and no more, so that a
    // narrow editor is as narrow as its fields allow.
    void a_field_keeps_room_for_fifteen_characters() {
        ActivityWidget widget("X");
        // Placed on the Settings page (tab 0), so the field counts as one made in an editor.
        auto* field = new QLineEdit(widget.tab_widget->widget(0));
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // Shrunk to its minimum width, so room_of measures the least room the field keeps; with an
        // average character of 7 px that room must fall in 105 to 111 px.
        field->resize(field->minimumWidth(), field->height());
        const int character = field->fontMetrics().averageCharWidth();
        const int room = editor_panel::room_of(*field);
        QVERIFY2(room >= 15 * character && room < 16 * character,
                 qPrintable(QString("%1 for characters of %2").arg(room).arg(character)));
    }

    void resizing_rows_keeps_what_remains() {
        QWidget holder;
        auto* layout = new QVBoxLayout(&holder);
        layout->addStretch();
        QList<Row> rows;
        // Judging by Row5 at index 4, resize passes each new row's one-based number.
        auto make_row = [](int number) {
            auto* frame = new QFrame;
            return Row{frame, new QLineEdit(QString("Row%1").arg(number), frame)};
        };
        ItemRows::resize(rows, layout, 3, make_row);
        rows[0].text->setText("typed");
        // Growing from 3 to 5 keeps the existing rows, and their typed text, and makes only rows 4
        // and 5.
        ItemRows::resize(rows, layout, 5, make_row);
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0].text->text(), QString("typed"));
        QCOMPARE(rows[4].text->text(), QString("Row5"));
        // The stretch was added first, yet new frames go before it: with 5 rows it sits at index
        // 5.
        QCOMPARE(layout->indexOf(rows[4].frame), 4); // the stretch stays last
        ItemRows::resize(rows, layout, 2, make_row);
        QCOMPARE(rows.size(), 2);
        // After shrinking to 2 the layout holds the two kept frames and the stretch.
        QCOMPARE(layout->count(), 3);
        QCOMPARE(rows[0].text->text(), QString("typed"));
    }
};

QTEST_MAIN(TestActivityWidget)
#include "test_activity_widget.moc"
