#include "EditorChecks.h"
#include "WheelChecks.h"

#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include <memory>
#include <optional>

using namespace wheel_checks;

// The wheel over an editor scrolls it and changes no box, focused or not; the keyboard changes a
// focused box.
class TestEditorWheel : public QObject {
    Q_OBJECT

    // The editor on a page shorter than itself, as the windows show it.
    static std::unique_ptr<QScrollArea> page_with(std::unique_ptr<ActivityWidget> editor) {
        auto page = std::make_unique<QScrollArea>();
        page->setWidgetResizable(true);
        page->setWidget(editor.release());
        page->resize(700, 300);
        page->show();
        page->activateWindow();
        return page;
    }

    static QList<QPointer<QWidget>> pointers_to(const QList<QWidget*>& widgets) {
        return {widgets.begin(), widgets.end()};
    }

    static constexpr const char* kinds[] = {"crossword",         "dialog_cards",    "true_false",
                                            "drag_words",        "fill_blanks",     "find_words",
                                            "single_choice_set", "multiple_choice", "mark_words"};

    static void editor_kinds() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : kinds)
            QTest::newRow(kind) << kind;
    }

    // The wheel over box, focused by the given reason or not at all, scrolls an area around it
    // and leaves the box as it was.
    static void check_wheel_scrolls(QWidget* box, std::optional<Qt::FocusReason> focus) {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus(); // the window gave its first widget focus when shown
        bring_into_view(box);
        if (focus)
            box->setFocus(*focus);
        QVERIFY2(box->hasFocus() == focus.has_value(), qPrintable(name_of(box)));
        QVERIFY2(pointer_reaches(box), qPrintable(name_of(box)));
        const QString value = value_of(box);
        const QList<int> positions = scroll_positions_around(box);
        const QScrollBar* page_bar = scroll_areas_around(box).constLast()->verticalScrollBar();
        turn_wheel_over(box, page_bar->value() < page_bar->maximum() ? -1 : 1);
        QVERIFY2(box->hasFocus() == focus.has_value(), qPrintable(name_of(box)));
        QVERIFY2(value_of(box) == value, qPrintable(name_of(box)));
        QVERIFY2(scroll_positions_around(box) != positions, qPrintable(name_of(box)));
    }

    static void check_unfocused(QWidget* box) { check_wheel_scrolls(box, std::nullopt); }

private slots:
    void unfocused_boxes_let_the_page_scroll_data() { editor_kinds(); }

    void unfocused_boxes_let_the_page_scroll() {
        QFETCH(QString, kind);
        const auto page = page_with(editor_checks::make_editor(kind));
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        const QList<QWidget*> boxes = boxes_in(*page->widget());
        QVERIFY(!boxes.isEmpty());
        for (QWidget* box : boxes)
            check_unfocused(box);
    }

    void focused_boxes_let_the_page_scroll_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Qt::FocusReason>("reason");
        for (const char* kind : kinds) {
            // A box picked from with the mouse keeps the focus the click gave it.
            QTest::addRow("%s, clicked", kind) << kind << Qt::MouseFocusReason;
            QTest::addRow("%s, tabbed to", kind) << kind << Qt::TabFocusReason;
        }
    }

    // Focused, a box lets the wheel scroll the page and takes the arrow keys.
    void focused_boxes_let_the_page_scroll() {
        QFETCH(QString, kind);
        QFETCH(Qt::FocusReason, reason);
        const auto page = page_with(editor_checks::make_editor(kind));
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        // A count turned down removes rows, and their boxes with them.
        for (const QPointer<QWidget>& box : pointers_to(boxes_in(*page->widget())))
            if (box) {
                check_wheel_scrolls(box, reason);
                check_keys_change(box);
            }
    }

    // Rows made after the editor was shown, by raising its count, are guarded as well.
    void boxes_of_rows_added_later_let_the_page_scroll() {
        const auto page = page_with(std::make_unique<MultipleChoiceWidget>());
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        auto* editor = static_cast<MultipleChoiceWidget*>(page->widget());
        const QList<QWidget*> before = boxes_in(*editor);
        editor->num_questions->setValue(editor->num_questions->value() + 2);
        QList<QWidget*> added = boxes_in(*editor);
        for (QWidget* box : before)
            added.removeOne(box);
        QVERIFY(!added.isEmpty());
        for (QWidget* box : added)
            check_unfocused(box);
    }

    void boxes_made_later_by_any_means_are_guarded_data() {
        QTest::addColumn<bool>("parent_given");
        QTest::newRow("made alone, then laid out") << false;
        QTest::newRow("made inside its parent") << true; // only a QWidget when it is added
    }

    void boxes_made_later_by_any_means_are_guarded() {
        QFETCH(bool, parent_given);
        const auto page = page_with(std::make_unique<FillBlanksWidget>());
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        auto* editor = static_cast<ActivityWidget*>(page->widget());
        auto* box = parent_given ? new QSpinBox(editor->settings_tab) : new QSpinBox;
        editor->settings_layout->insertWidget(0, box);
        box->show();
        check_unfocused(box);
    }
};

QTEST_MAIN(TestEditorWheel)
#include "test_editor_wheel.moc"
