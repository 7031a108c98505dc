#include "ActivityWidget.h"
#include "EnhancedUnifiedQuorvane.h"
#include "MainWindow.h"
#include "Morvish.h"
#include "UserDialogs.h"
#include "WheelChecks.h"

#include <QTest>

#include <memory>

using namespace wheel_checks;

namespace {

std::unique_ptr<QMainWindow> window_named(const QString& name) {
    if (name == u"main window")
        return std::make_unique<MainWindow>();
    return EnhancedUnifiedQuorvane::create();
}

// The window's own boxes, outside its editors.
QList<QWidget*> window_boxes(const QWidget& window) {
    QList<QWidget*> boxes;
    for (QWidget* box : boxes_in(window)) {
        QWidget* parent = box->parentWidget();
        while (parent && !qobject_cast<ActivityWidget*>(parent))
            parent = parent->parentWidget();
        if (!parent)
            boxes.append(box);
    }
    return boxes;
}

} // namespace

// The wheel over a window's combo box scrolls the column around it, not the choice, be the box
// focused or not; at its smallest size the main window's column is taller than its scroll area.
// The keyboard still changes a focused box.
class TestWindowWheel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        UserDialogs::begin_test_mode();
        MainWindow::use_sign_in_for_tests([] { return Json{{"email", "teacher@example.org"}}; });
    }

    void init() { Morvish().settings.clear(); }

    void boxes_keep_their_value_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("column_scrolls");
        QTest::addColumn<bool>("focused");
        for (const bool focused : {false, true}) {
            const char* how = focused ? "picked with the mouse" : "unfocused";
            QTest::addRow("main window, %s", how) << "main window" << true << focused;
            // Its controls column has no scroll area: the wheel there goes nowhere.
            QTest::addRow("standalone window, %s", how) << "standalone window" << false << focused;
        }
    }

    void boxes_keep_their_value() {
        QFETCH(QString, window);
        QFETCH(bool, column_scrolls);
        QFETCH(bool, focused);
        const auto shown = window_named(window);
        shown->resize(shown->minimumSize());
        shown->show();
        QVERIFY(QTest::qWaitForWindowActive(shown.get()));
        const QList<QWidget*> boxes = window_boxes(*shown);
        QVERIFY(!boxes.isEmpty());
        for (QWidget* box : boxes) {
            if (QWidget* focus = QApplication::focusWidget())
                focus->clearFocus();
            // A box picked from keeps the focus the click gave it.
            if (focused)
                box->setFocus(Qt::MouseFocusReason);
            QVERIFY2(box->hasFocus() == focused, qPrintable(name_of(box)));
            QVERIFY2(pointer_reaches(box), qPrintable(name_of(box)));
            const QString value = value_of(box);
            const QList<int> positions = scroll_positions_around(box);
            turn_wheel_over(box, -1);
            QVERIFY2(box->hasFocus() == focused, qPrintable(name_of(box)));
            QVERIFY2(value_of(box) == value, qPrintable(name_of(box)));
            if (column_scrolls)
                QVERIFY2(scroll_positions_around(box) != positions, qPrintable(name_of(box)));
            if (focused)
                check_keys_change(box);
        }
    }
};

QTEST_MAIN(TestWindowWheel)
#include "test_window_wheel.moc"
