/*
 * Checks that labels drawn in a fixed grey (#666666) take the dark theme's text_primary colour
 * while the dark theme is on, and go back to grey under the light theme. dark_text builds either a
 * DragWordsWidget example label or a LoadingDialog status label, depending on the row name. The
 * text checks switch themes several times, add an unrelated stylesheet rule, and apply a different
 * theme between building the widget and polishing it. Another test compares pixels to check that a
 * choice's "Correct" check box shows the theme's surface colour. cleanup restores the light theme
 * and an empty application sheet after each test, so no theme carries over into the next row.
 */
#include "ChoiceFields.h"
#include "DragWordsWidget.h"
#include "LoadingDialog.h"
#include "MultipleChoiceWidget.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

// A widget holding a text with a fixed dark colour, and that text.
struct DarkText {
    // The owner keeps the widget alive, and text points at a child label inside it, so text is
    // valid only while owner lives.
    std::unique_ptr<QWidget> owner;
    QLabel* text;
};

// Any name other than "drag words example" gets the LoadingDialog status label.
DarkText dark_text(const QString& name) {
    if (name == u"drag words example") {
        auto editor = std::make_unique<DragWordsWidget>();
        for (QLabel* label : editor->findChildren<QLabel*>())
            if (label->text().startsWith(u"Example:"))
                return {std::move(editor), label};
        // If no label starts with "Example:", the result has a null text, and callers catch this
        // with QVERIFY(shown.text).
        return {};
    }
    auto dialog = std::make_unique<LoadingDialog>();
    QLabel* status = dialog->status_label;
    return {std::move(dialog), status};
}

QString colour_of(QLabel* text) {
    // Polishing applies the current style sheets before the palette is read, so the colour
    // reflects the theme in force now.
    text->ensurePolished();
    // name() gives the colour as "#rrggbb", the form in which the theme colours are compared.
    return text->palette().color(text->foregroundRole()).name();
}

void apply_theme(bool dark) {
    ThemeManager::apply_theme(*qApp, dark);
}

} // namespace

// Texts with a fixed dark colour take the theme's text colour in the dark theme, whenever the
// theme is chosen.
class TestDarkThemeTexts : public QObject {
    Q_OBJECT

    const QString light_colour = QStringLiteral("#666666");
    // This is the colour a themed label must show while the dark theme is on.
    const QString dark_colour = ThemeManager::get_dark_theme().text_primary;

private slots:
    // Runs after every test function and data row, restoring the light theme and clearing any
    // rules the test appended to the application sheet.
    void cleanup() {
        apply_theme(false);
        qApp->setStyleSheet(QString());
    }

    void texts_follow_each_switch_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("drag words example") << "drag words example";
        QTest::newRow("busy dialog status") << "busy dialog status";
    }

    void texts_follow_each_switch() {
        QFETCH(QString, text);
        const DarkText shown = dark_text(text);
        QVERIFY(shown.text);
        shown.owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.owner.get()));
        // Before any theme is applied, the label shows its fixed grey.
        QCOMPARE(colour_of(shown.text), light_colour); // no theme yet
        // Going dark, then light, then dark again checks that each switch takes effect, not just
        // the first one.
        for (bool dark : {true, false, true}) {
            apply_theme(dark);
            QCOMPARE(colour_of(shown.text), dark ? dark_colour : light_colour);
        }
    }

    void texts_keep_the_theme_through_other_sheet_changes_data() {
        // Uses the same two rows as texts_follow_each_switch.
        texts_follow_each_switch_data();
    }

    // A rule added to the application's sheet changes no theme.
    void texts_keep_the_theme_through_other_sheet_changes() {
        QFETCH(QString, text);
        const DarkText shown = dark_text(text);
        QVERIFY(shown.text);
        for (bool dark : {true, false}) {
            apply_theme(dark);
            // The appended rule styles only tooltips, so the label colour must stay the one the
            // theme set.
            qApp->setStyleSheet(qApp->styleSheet() + "QToolTip { border: 1px solid red; }");
            QCOMPARE(colour_of(shown.text), dark ? dark_colour : light_colour);
        }
    }

    void check_boxes_stand_on_their_row_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // A choice's "Correct" box shows the colour of the framed row it stands on, around its text
    // as beside it.
    void check_boxes_stand_on_their_row() {
        QFETCH(bool, dark);
        apply_theme(dark);
        MultipleChoiceWidget editor;
        editor.resize(900, 700);
        // Shows the tab at index 1, where the test expects to find a visible ChoiceFields.
        editor.tab_widget->setCurrentIndex(1);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto* choice = editor.findChild<ChoiceFields*>();
        QVERIFY(choice);
        QVERIFY(choice->isVisible());
        const QImage row = choice->grab().toImage();
        const QRect box = choice->is_correct->geometry();
        // Samples the row two pixels left of the check box, at its vertical centre, and expects
        // the theme's surface colour there.
        const QColor beside = row.pixelColor(box.left() - 2, box.center().y());
        QCOMPARE(beside.name(),
                 (dark ? ThemeManager::get_dark_theme() : ThemeManager::get_light_theme()).surface);
        // A pixel just inside the box's top-right corner must match the colour beside the box, so
        // the box paints no background of its own.
        QCOMPARE(row.pixelColor(box.right() - 1, box.top() + 1).name(), beside.name());
    }

    void texts_take_the_theme_in_force_when_first_shown_data() { texts_follow_each_switch_data(); }

    // Made under one theme and polished under another, as an editor page shown only later.
    void texts_take_the_theme_in_force_when_first_shown() {
        QFETCH(QString, text);
        // All four pairs of build theme and show theme are tried, including the two where the
        // theme changes in between.
        for (bool made_dark : {false, true})
            for (bool shown_dark : {false, true}) {
                apply_theme(made_dark);
                const DarkText made = dark_text(text);
                QVERIFY(made.text);
                apply_theme(shown_dark);
                // The label takes the colour of the theme in force when it is polished, not the
                // one in force when it was built.
                QCOMPARE(colour_of(made.text), shown_dark ? dark_colour : light_colour);
            }
    }
};

QTEST_MAIN(TestDarkThemeTexts)
#include "test_dark_theme_texts.moc"
