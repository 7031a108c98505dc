/*
 * Tests the about dialog: its texts, its fixed frame and title-bar buttons, the colours it paints
 * in light and dark themes, that none of its widgets strays, and what its close and contact
 * buttons do. UserDialogs is put in test mode once, before any test; after that the tests queue
 * the answer for opening a web address and read back the requested addresses and message boxes
 * through it. After each test, cleanup clears the application's style sheet and requires that no
 * box or queued answer was left unused.
 */
#include "AboutDialog.h"
#include "CapturedOutput.h"
#include "ShownTexts.h"
#include "StrayWidgets.h"
#include "ThemeManager.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// The colour the widget paints at a point of its own background, away from its text.
QColor painted_background(QWidget& widget) {
    // grab paints the widget in its current state, so hover and pressed colours show up. The point
    // is two pixels in from the left edge at half the height.
    const QImage image = widget.grab().toImage();
    return image.pixelColor(2, image.height() / 2);
}

// The button's background at rest, under the mouse and held down.
QStringList button_backgrounds(QPushButton& button) {
    QStringList colours{painted_background(button).name()};
    // Where no enter event reaches the button, a readable entry takes the colour's place, so the
    // comparison fails with a clear reason.
    QTest::mouseMove(&button);
    colours << (button.underMouse() ? painted_background(button).name() : "not under the mouse");
    // The mouse leaves the button first, so that the pressed colour is not mixed with hover.
    // Resetting setDown leaves the button at rest for the next check.
    QTest::mouseMove(button.window(), QPoint(1, 1));
    button.setDown(true);
    colours << painted_background(button).name();
    button.setDown(false);
    return colours;
}

} // namespace

class TestAboutDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UserDialogs::begin_test_mode(); }

    // Runs after every test function, so one test's theme or leftover answers cannot reach the
    // next.
    void cleanup() {
        qApp->setStyleSheet(QString());
        QVERIFY(UserDialogs::take_boxes().empty());
        QCOMPARE(UserDialogs::drop_unused_answers(), 0);
        // Drops addresses that a test did not read, so the next test starts with none.
        UserDialogs::take_requests();
    }

    void texts_and_fixed_frame() {
        QWidget window;
        AboutDialog dialog(&window);
        QCOMPARE(dialog.parentWidget(), &window);
        QCOMPARE(dialog.windowTitle(), QString("About Lumivex"));
        QVERIFY(dialog.isModal());
        // Only a close button in the title bar.
        const Qt::WindowFlags flags = dialog.windowFlags();
        QVERIFY(flags.testFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint));
        // Together with the flags above, this leaves a close button as the only title-bar button.
        QVERIFY(!(flags & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)));
        // Equal minimum and maximum sizes fix the dialog at 400 by 300.
        QCOMPARE(dialog.minimumSize(), QSize(400, 300));
        QCOMPARE(dialog.maximumSize(), QSize(400, 300));
        QCOMPARE(dialog.layout()->contentsMargins(), QMargins(20, 20, 20, 20));
        QCOMPARE(dialog.layout()->spacing(), 15);
        QStringList texts;
        // The expected list has an order, so the labels must come back in the order the dialog
        // made them.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        QCOMPARE(texts, QStringList({"Lumivex", "Version 1.0.0",
                                     "An educational laboratory application for interactive "
                                     "learning and experimentation."}));
        QCOMPARE(dialog.contact_button->text(), QString("Contact Us"));
        QCOMPARE(dialog.close_button->text(), QString("Close"));
        QCOMPARE(dialog.close_button->width(), 80);
        QVERIFY(dialog.api_base_url.startsWith("https://"));
    }

    // The dialog keeps its own colours whichever theme the program shows.
    void colours_hold_in_either_theme_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void colours_hold_in_either_theme() {
        QFETCH(bool, dark);
        // Both rows expect the same colours, so a theme that leaked into the dialog would fail one
        // of them.
        ThemeManager::apply_theme(*qApp, dark);
        AboutDialog dialog;
        dialog.show();
        // Waiting for exposure makes the grabs below paint the shown, styled dialog.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(painted_background(dialog).name(), QString("#ffffff"));
        const std::pair<QString, QString> label_colours[] = {
            {"Lumivex", "#2c3e50"},
            {"Version 1.0.0", "#7f8c8d"},
            {"An educational laboratory application for interactive learning and "
             "experimentation.",
             "#34495e"}};
        for (const auto& [text, colour] : label_colours) {
            QLabel* label = label_with_text(dialog, text);
            QVERIFY2(label, qPrintable(text));
            QCOMPARE(text_colour(*label).name(), colour);
        }
        QCOMPARE(text_colour(*dialog.contact_button).name(), QString("#ffffff"));
        QCOMPARE(text_colour(*dialog.close_button).name(), QString("#ffffff"));
        // The three entries are the background at rest, under the mouse and held down, each darker
        // than the last.
        QCOMPARE(button_backgrounds(*dialog.contact_button),
                 QStringList({"#3498db", "#2980b9", "#21618c"}));
        QCOMPARE(button_backgrounds(*dialog.close_button),
                 QStringList({"#95a5a6", "#7f8c8d", "#6c7b7d"}));
    }

    void every_widget_has_its_place() {
        const stray_widgets::Orphans orphans;
        AboutDialog dialog;
        const QStringList stray = stray_widgets::of(dialog) + orphans.besides(dialog);
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join(", ")));
    }

    void close_button_accepts() {
        AboutDialog dialog;
        dialog.show();
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.close_button->click();
        // Exactly one accepted signal is expected, and the dialog must then be hidden.
        QCOMPARE(accepted.count(), 1);
        QVERIFY(!dialog.isVisible());
    }

    void contact_opens_the_page_and_closes() {
        AboutDialog dialog;
        dialog.show();
        // A successful open should close the dialog silently: one request for the contact address
        // and no output.
        UserDialogs::queue_open_url_result(true);
        CapturedOutput output;
        dialog.contact_button->click();
        QCOMPARE(UserDialogs::take_requests(), QStringList{dialog.api_base_url + "/contact"});
        QVERIFY(!dialog.isVisible());
        QVERIFY(output.lines().isEmpty());
    }

    void contact_without_browser_shows_the_address() {
        AboutDialog dialog;
        dialog.show();
        // A failed open leaves the dialog shown with one box giving the address and one output
        // line.
        UserDialogs::queue_open_url_result(false);
        CapturedOutput output;
        dialog.contact_button->click();
        const QString address = dialog.api_base_url + "/contact";
        QCOMPARE(UserDialogs::take_requests(), QStringList{address});
        const auto boxes = UserDialogs::take_boxes();
        // 1u matches the unsigned size type of the returned boxes.
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].icon, UserDialogs::Icon::None);
        QCOMPARE(boxes[0].title, QString("Contact Information"));
        QCOMPARE(boxes[0].text, "No web browser could be opened for this address.\n"
                                "Please visit our contact page:\n" +
                                    address);
        QCOMPARE(boxes[0].parent, &dialog);
        QVERIFY(dialog.isVisible());
        QCOMPARE(output.lines().size(), 1);
        QVERIFY(output.lines()[0].startsWith("Could not open contact page: "));
    }
};

QTEST_MAIN(TestAboutDialog)
#include "test_about_dialog.moc"
