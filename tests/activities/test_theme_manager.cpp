/*
 * Tests for ThemeManager that check the application's style sheet against exact light and dark
 * texts, and that the manager's dark property and dark_changed signal follow only theme
 * applications. They also check that spin box arrows are drawn, that an open drop-down list in
 * CrosswordWidget turns dark, that light is the default, and that re-applying the same theme sends
 * no StyleChange events. The helpers find spin box button rectangles in device pixels, count
 * pixels near a colour, find the lightest pixel outside an area and locate the first differing
 * rule between two sheets. Every test shares the one qApp, so each applies the theme it needs
 * before checking.
 */
#include "ThemeManager.h"

#include "CrosswordWidget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QTest>

#include <algorithm>

namespace {

// The whole sheets as the application must receive them, byte for byte.
const QString light_sheet = QStringLiteral(R"qss(
        QMainWindow {
            background-color: #fdfdfd;
            color: #111827;
        }
        
        QWidget {
            background-color: #fdfdfd;
            color: #111827;
        }
        
        QFrame {
            background-color: #ffffff;
            border: 1px solid #e5e7eb;
            border-radius: 8px;
        }
        
        QPushButton {
            background-color: #2563eb;
            color: white;
            border: none;
            padding: 10px 20px;
            border-radius: 6px;
            font-weight: bold;
            font-size: 15px;
        }
        
        QPushButton:hover {
            background-color: #1d4ed8;
        }
        
        QPushButton:pressed {
            background-color: #1d4ed8;
        }
        
        QPushButton.success {
            background-color: #16a34a;
        }
        
        QPushButton.danger {
            background-color: #dc2626;
        }
        
        QLineEdit, QTextEdit, QSpinBox, QComboBox {
            background-color: #ffffff;
            border: 2px solid #e5e7eb;
            border-radius: 4px;
            padding: 8px;
            color: #111827;
            font-size: 15px;
        }

        QSpinBox::up-button, QSpinBox::down-button {
            subcontrol-origin: border;
            width: 20px;
            background-color: #fdfdfd;
            border-left: 1px solid #e5e7eb;
        }

        QSpinBox::up-button {
            subcontrol-position: top right;
            border-top-right-radius: 4px;
        }

        QSpinBox::down-button {
            subcontrol-position: bottom right;
            border-bottom-right-radius: 4px;
        }

        QSpinBox::up-button:hover, QSpinBox::down-button:hover {
            background-color: #e5e7eb;
        }

        QSpinBox::up-arrow, QSpinBox::down-arrow {
            width: 10px;
            height: 6px;
        }

        QSpinBox::up-arrow {
            image: url(:/widgets/data/spin_up.png);
        }

        QSpinBox::down-arrow {
            image: url(:/widgets/data/spin_down.png);
        }

        QCheckBox::indicator {
            width: 14px;
            height: 14px;
            border: 2px solid #3498db;
            border-radius: 4px;
            background: white;
        }

        QCheckBox::indicator:checked {
            background: #2563eb;
            border: 2px solid #2980b9;
        }

        QCheckBox::indicator:unchecked:hover {
            border: 2px solid #1abc9c;
        }

        
        QLineEdit:focus, QTextEdit:focus, QSpinBox:focus, QComboBox:focus {
            border-color: #2563eb;
        }
        
        QLabel {
            color: #111827;
            background: none;
            border: none;
        }
        
        QTabWidget::pane {
            border: 1px solid #e5e7eb;
            background-color: #ffffff;
        }
        
        QTabBar::tab {
            background-color: #fdfdfd;
            color: #111827;
            padding: 8px 16px;
            margin-right: 2px;
            border-radius: 4px 4px 0 0;
        }
        
        QTabBar::tab:selected {
            background-color: #ffffff;
            border-bottom: 2px solid #2563eb;
        }
        
        QScrollArea {
            border: none;
            background-color: #fdfdfd;
        }
        
        QGroupBox {
            font-weight: bold;
            border: 2px solid #e5e7eb;
            border-radius: 8px;
            margin-top: 1ex;
            padding-top: 10px;
        }
        
        QGroupBox::title {
            subcontrol-origin: margin;
            left: 10px;
            padding: 0 5px 0 5px;
        }
        
        QProgressBar {
            border: 2px solid #e5e7eb;
            border-radius: 5px;
            text-align: center;
            background-color: #ffffff;
        }
        
        QProgressBar::chunk {
            background-color: #2563eb;
            border-radius: 3px;
        }
        )qss");

// Holds the same rules in the same order as light_sheet; only colour values differ, so
// first_difference lines the two up rule by rule.
const QString dark_sheet = QStringLiteral(R"qss(
        QMainWindow {
            background-color: #0f172a;
            color: #f9fafb;
        }
        
        QWidget {
            background-color: #0f172a;
            color: #f9fafb;
        }
        
        QFrame {
            background-color: #1e293b;
            border: 1px solid #334155;
            border-radius: 8px;
        }
        
        QPushButton {
            background-color: #3b82f6;
            color: white;
            border: none;
            padding: 10px 20px;
            border-radius: 6px;
            font-weight: bold;
            font-size: 15px;
        }
        
        QPushButton:hover {
            background-color: #2563eb;
        }
        
        QPushButton:pressed {
            background-color: #2563eb;
        }
        
        QPushButton.success {
            background-color: #22c55e;
        }
        
        QPushButton.danger {
            background-color: #ef4444;
        }
        
        QLineEdit, QTextEdit, QSpinBox, QComboBox {
            background-color: #1e293b;
            border: 2px solid #334155;
            border-radius: 4px;
            padding: 8px;
            color: #f9fafb;
            font-size: 15px;
        }

        QSpinBox::up-button, QSpinBox::down-button {
            subcontrol-origin: border;
            width: 20px;
            background-color: #0f172a;
            border-left: 1px solid #334155;
        }

        QSpinBox::up-button {
            subcontrol-position: top right;
            border-top-right-radius: 4px;
        }

        QSpinBox::down-button {
            subcontrol-position: bottom right;
            border-bottom-right-radius: 4px;
        }

        QSpinBox::up-button:hover, QSpinBox::down-button:hover {
            background-color: #334155;
        }

        QSpinBox::up-arrow, QSpinBox::down-arrow {
            width: 10px;
            height: 6px;
        }

        QSpinBox::up-arrow {
            image: url(:/widgets/data/spin_up.png);
        }

        QSpinBox::down-arrow {
            image: url(:/widgets/data/spin_down.png);
        }

        QCheckBox::indicator {
            width: 14px;
            height: 14px;
            border: 2px solid #3498db;
            border-radius: 4px;
            background: white;
        }

        QCheckBox::indicator:checked {
            background: #3b82f6;
            border: 2px solid #2980b9;
        }

        QCheckBox::indicator:unchecked:hover {
            border: 2px solid #1abc9c;
        }

        
        QLineEdit:focus, QTextEdit:focus, QSpinBox:focus, QComboBox:focus {
            border-color: #3b82f6;
        }
        
        QLabel {
            color: #f9fafb;
            background: none;
            border: none;
        }
        
        QTabWidget::pane {
            border: 1px solid #334155;
            background-color: #1e293b;
        }
        
        QTabBar::tab {
            background-color: #0f172a;
            color: #f9fafb;
            padding: 8px 16px;
            margin-right: 2px;
            border-radius: 4px 4px 0 0;
        }
        
        QTabBar::tab:selected {
            background-color: #1e293b;
            border-bottom: 2px solid #3b82f6;
        }
        
        QScrollArea {
            border: none;
            background-color: #0f172a;
        }
        
        QGroupBox {
            font-weight: bold;
            border: 2px solid #334155;
            border-radius: 8px;
            margin-top: 1ex;
            padding-top: 10px;
        }
        
        QGroupBox::title {
            subcontrol-origin: margin;
            left: 10px;
            padding: 0 5px 0 5px;
        }
        
        QProgressBar {
            border: 2px solid #334155;
            border-radius: 5px;
            text-align: center;
            background-color: #1e293b;
        }
        
        QProgressBar::chunk {
            background-color: #3b82f6;
            border-radius: 3px;
        }
        )qss");

// Returns where the style places one spin box button, in the device pixels of a grabbed image: the
// option is filled as the box would fill it to paint, the style gives a rectangle in logical
// pixels, and both corner and size are scaled by the device pixel ratio. For example, at ratio 2 a
// button at (80,0) of size 20x15 becomes (160,0) of size 40x30.
QRect button_rect(const QSpinBox& box, QStyle::SubControl part) {
    QStyleOptionSpinBox option;
    option.initFrom(&box);
    option.rect = box.rect();
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = box.buttonSymbols();
    // Both steps are enabled so the style lays out both buttons whatever the box's value.
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    option.frame = box.hasFrame();
    const qreal scale = box.devicePixelRatio();
    const QRect rect = box.style()->subControlRect(QStyle::CC_SpinBox, &option, part, &box);
    return QRect(rect.topLeft() * scale, rect.size() * scale);
}

// The pixels of image inside area within a small distance of colour.
int pixels_near(const QImage& image, const QRect& area, const QColor& colour) {
    // Counts pixels whose summed red, green and blue distance from colour is under 60; each
    // comparison adds its bool as 0 or 1.
    int near = 0;
    // QRect's bottom and right are inclusive (top plus height minus one), so the loops use <= to
    // cover the whole area.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Example: a pixel of (0x70,0x72,0x80) against colour (0x6b,0x72,0x80) is 5 away and
            // counts.
            near += std::abs(pixel.red() - colour.red()) +
                        std::abs(pixel.green() - colour.green()) +
                        std::abs(pixel.blue() - colour.blue()) <
                    60;
        }
    return near;
}

// The lightness of the lightest pixel of image outside inner.
int lightest_outside(const QImage& image, const QRect& inner) {
    // Lightness runs from 0 to 255, so starting at 0 returns 0 when every pixel lies inside inner.
    int lightest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!inner.contains(x, y))
                lightest = std::max(lightest, image.pixelColor(x, y).lightness());
    return lightest;
}

// Where sheet first parts from expected: the rule, counted from 1, its first line that differs in
// each, quoted so that spaces show, and the whole rule in each. A failure then shows the rule
// that differs rather than the first hundred characters of the sheets, which are the same.
QString first_difference(const QString& sheet, const QString& expected) {
    // Splitting on '}' gives each rule's text without its closing brace, plus a last piece holding
    // whatever follows the final brace.
    const QStringList rules = sheet.split(u'}');
    const QStringList expected_rules = expected.split(u'}');
    // Runs to the longer list; value() yields an empty string past the end, so an extra or missing
    // rule shows as differing from an empty one.
    for (qsizetype rule = 0; rule < std::max(rules.size(), expected_rules.size()); ++rule) {
        const QString got = rules.value(rule);
        const QString wanted = expected_rules.value(rule);
        if (got == wanted)
            continue;
        const QStringList lines = got.split(u'\n');
        const QStringList expected_lines = wanted.split(u'\n');
        // Finds the first line that differs within the differing rule, again reading past the end
        // as empty.
        qsizetype line = 0;
        while (lines.value(line) == expected_lines.value(line))
            ++line;
        // Rule and line are reported counted from 1. The four texts are filled in one arg() call,
        // so a '%' inside a sheet is not taken as a further placeholder. The braces cut off by the
        // split are added back after each rule.
        return QStringLiteral("rule %1, its line %2:\n  actual:   \"%3\"\n  expected: \"%4\"\n"
                              "actual rule:%5}\nexpected rule:%6}")
            .arg(rule + 1)
            .arg(line + 1)
            .arg(lines.value(line), expected_lines.value(line), got, wanted);
    }
    // An empty result means the sheets are equal; callers only show it when a comparison fails.
    return {};
}

} // namespace

// Counts the StyleChange events that reach the objects it filters.
class StyleChangeCounter : public QObject {
public:
    int style_changes = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::StyleChange)
            ++style_changes;
        // Returning false passes every event on, so counting does not change how the widget
        // behaves.
        return false;
    }
};

class TestThemeManager : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs the theme flag with the whole sheet it must produce.
    void sheets_are_exact_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("expected");
        QTest::newRow("light") << false << light_sheet;
        QTest::newRow("dark") << true << dark_sheet;
    }
    void sheets_are_exact() {
        QFETCH(bool, dark);
        QFETCH(QString, expected);
        // Checks the expected constant itself: 3788 characters plus 31 colours of 7 characters
        // each (31 × 7 = 217) gives 4005, so an accidental edit to a sheet above fails here first.
        QCOMPARE(expected.size(), 4005); // 3788 characters and 31 colours of 7
        ThemeManager::apply_theme(*qApp, dark);
        // Compares whole strings; on failure the message names the first rule and line that
        // differ.
        QVERIFY2(qApp->styleSheet() == expected,
                 qPrintable(first_difference(qApp->styleSheet(), expected)));
    }

    // The theme tells itself through its property, changed only by a theme applied.
    void the_theme_tells_which_is_applied() {
        // Starting from light makes the first true in the loop a real change.
        ThemeManager::apply_theme(*qApp, false);
        ThemeManager& theme = ThemeManager::of(*qApp);
        QSignalSpy changes(&theme, &ThemeManager::dark_changed);
        // The sequence true, true, false, false, true changes the theme at its first, third and
        // fifth steps only, so the spy must see three signals carrying true, false, true.
        for (bool dark : {true, true, false, false, true}) {
            ThemeManager::apply_theme(*qApp, dark);
            QCOMPARE(theme.property("dark").toBool(), dark);
        }
        QCOMPARE(changes.size(), 3);
        QCOMPARE(changes[0][0].toBool(), true);
        QCOMPARE(changes[1][0].toBool(), false);
        QCOMPARE(changes[2][0].toBool(), true);
        // Setting the sheet directly, not through apply_theme, must leave the manager's dark state
        // as it was.
        qApp->setStyleSheet(QString());
        QVERIFY(theme.is_dark());
        // of() must hand back the same manager for the application every time.
        QCOMPARE(&ThemeManager::of(*qApp), &theme);
    }

    // Each button of a spin box shows its arrow, in a grey that stands out in either theme.
    void spin_box_arrows_are_drawn_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void spin_box_arrows_are_drawn() {
        QFETCH(bool, dark);
        ThemeManager::apply_theme(*qApp, dark);
        // A value inside the range keeps both steps meaningful while the box is painted.
        QSpinBox box;
        box.setRange(0, 100);
        box.setValue(50);
        box.show();
        // Waiting until the window is exposed makes grab() paint the box as styled rather than
        // before it is polished.
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QImage image = box.grab().toImage();
        // The arrow colour the pixels are compared with, taken as given.
        const QColor arrow(0x6b, 0x72, 0x80);
        for (const auto part : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
            const QRect button = button_rect(box, part);
            // An empty rectangle would mean the style placed no button there, and would count no
            // pixels.
            QVERIFY(!button.isEmpty());
            // At least 10 pixels near the arrow colour inside each button; the sub-control number
            // in the message tells which button failed.
            QVERIFY2(pixels_near(image, button, arrow) >= 10, qPrintable(QString::number(part)));
        }
    }

    // An editor has a sheet of its own, which keeps the theme's sheet from the frame of a
    // drop-down list opened in it: the dark theme shows no light band above and below the items.
    void an_editor_drop_down_list_is_dark() {
        // Starts light and switches to dark only once the widget is shown, so the test covers
        // restyling widgets already on screen.
        ThemeManager::apply_theme(*qApp, false);
        CrosswordWidget crossword;
        // Selects the second tab so that the first QComboBox found is on screen, as the next check
        // needs.
        crossword.findChild<QTabWidget*>()->setCurrentIndex(1);
        crossword.show();
        QVERIFY(QTest::qWaitForWindowExposed(&crossword));
        ThemeManager::apply_theme(*qApp, true);
        auto* orientation = crossword.findChild<QComboBox*>();
        QVERIFY(orientation && orientation->isVisible());
        orientation->showPopup();
        QAbstractItemView* items = orientation->view();
        // The view's window is the popup frame that holds the item list.
        QWidget* list = items->window();
        QVERIFY(QTest::qWaitForWindowExposed(list));
        // The item list's rectangle in the frame's coordinates; everything outside it is the
        // frame's own band.
        const QRect inner(items->mapTo(list, QPoint(0, 0)), items->size());
        // A band above the items must exist, or there would be nothing outside them to check.
        QVERIFY(inner.top() > 0);
        // Any pixel outside the items with lightness of 128 or more counts as a light band and
        // fails the test.
        QCOMPARE_LT(lightest_outside(list->grab().toImage(), inner), 128);
        // Closes the popup so it does not stay open into later tests.
        orientation->hidePopup();
    }

    void light_is_the_default_and_replaces_dark() {
        ThemeManager::apply_theme(*qApp, true);
        // Called without the flag, apply_theme must replace the dark sheet with the light one.
        ThemeManager::apply_theme(*qApp);
        QVERIFY2(qApp->styleSheet() == light_sheet,
                 qPrintable(first_difference(qApp->styleSheet(), light_sheet)));
    }

    // Setting the sheet again restyles every widget of the program; the same theme leaves them.
    void the_same_theme_again_restyles_nothing() {
        QWidget window;
        auto* button = new QPushButton("Generate", &window);
        // The window is shown so that its button is polished and receives style changes.
        window.show();
        ThemeManager::apply_theme(*qApp, false);
        // The counter is installed only after the first application, so only the later calls are
        // counted.
        StyleChangeCounter counter;
        button->installEventFilter(&counter);
        ThemeManager::apply_theme(*qApp, false);
        // Applying the theme already in force must send the button no StyleChange event.
        QCOMPARE(counter.style_changes, 0);
        ThemeManager::apply_theme(*qApp, true);
        // Switching to dark must restyle the button at least once and leave exactly the dark
        // sheet.
        QVERIFY(counter.style_changes > 0);
        QVERIFY2(qApp->styleSheet() == dark_sheet,
                 qPrintable(first_difference(qApp->styleSheet(), dark_sheet)));
    }
};

// Creates the application and runs every private slot above in order.
QTEST_MAIN(TestThemeManager)
#include "test_theme_manager.moc"
