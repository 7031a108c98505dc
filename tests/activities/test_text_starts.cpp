#include "AssistedWidgets.h"
#include "LargestAnswers.h"
#include "TextStartChecks.h"
#include "UserDialogs.h"

#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QTest>

using namespace assisted_widgets;
using text_start_checks::look_at;

namespace {

// The width the main window leaves the editors at 800x600.
constexpr int narrow_editor_width = 380;

const QString long_text = QStringLiteral("Starts here and runs on past the end of any one-line "
                                         "field of an editor as narrow as the main window's");

// Every text of kind's answer long enough to run past its field.
Json long_answer(const QString& kind) {
    const Json line = long_text.toStdString();
    return largest_answers::answer_of_shape(kind, 2, line, line,
                                            "The *sun* is a star. " + long_text.toStdString());
}

std::unique_ptr<ActivityWidget> shown_narrow(const QString& kind,
                                             const std::shared_ptr<Morvish>& morvish) {
    auto widget = assisted_kind_named(kind).make(morvish);
    widget->resize(narrow_editor_width, 600);
    widget->show();
    return widget;
}

QLineEdit& title_of(ActivityWidget& cards) {
    return *static_cast<EnhancedDialogCardsWidget&>(cards).title;
}

// A point of field where the text cursor would go at position.
QPoint point_at(QLineEdit& field, int position) {
    for (int x = 0; x < field.width(); ++x)
        if (field.cursorPositionAt(QPoint(x, field.height() / 2)) == position)
            return QPoint(x, field.height() / 2);
    return QPoint();
}

} // namespace

class TestTextStarts : public QObject {
    Q_OBJECT

    std::shared_ptr<Morvish> morvish;

private slots:
    void initTestCase() {
        UserDialogs::begin_test_mode();
        morvish = std::make_shared<Morvish>();
    }

    void init() { morvish->set_language("English"); }

    void cleanup() { QVERIFY(UserDialogs::take_boxes().empty()); }

    void every_set_text_shows_its_start_data() {
        QTest::addColumn<QString>("kind");
        for (const AssistedKind& kind : assisted_kinds())
            QTest::newRow(qPrintable(kind.name)) << kind.name;
    }

    // In an editor as narrow as the main window leaves it at 800x600, every one-line field shows
    // the start of its text, whatever set it: a default, an answer, the rows a larger count makes,
    // a text set again as it was.
    void every_set_text_shows_its_start() {
        QFETCH(QString, kind);
        auto widget = shown_narrow(kind, morvish);
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        auto look = look_at(*widget, *widget);
        QVERIFY2(look.hidden_starts.isEmpty(),
                 qPrintable("defaults " + look.hidden_starts.join('\n')));

        assisted_kind_named(kind).deliver(*widget, long_answer(kind));
        for (const auto& box : UserDialogs::take_boxes())
            QCOMPARE(box.title, QString("Success"));
        look = look_at(*widget, *widget);
        QVERIFY(look.narrow > 0);
        QVERIFY2(look.hidden_starts.isEmpty(),
                 qPrintable("answer " + look.hidden_starts.join('\n')));

        for (QSpinBox* count : widget->findChildren<QSpinBox*>())
            count->stepUp();
        look = look_at(*widget, *widget);
        QVERIFY2(look.hidden_starts.isEmpty(), qPrintable("rows " + look.hidden_starts.join('\n')));

        for (QLineEdit* field : widget->findChildren<QLineEdit*>())
            if (editor_panel::is_field(*field))
                field->setText(field->text());
        look = look_at(*widget, *widget);
        QVERIFY2(look.hidden_starts.isEmpty(),
                 qPrintable("again " + look.hidden_starts.join('\n')));
    }

    void typing_keeps_the_users_cursor_data() {
        QTest::addColumn<bool>("focused");
        QTest::newRow("in the field") << true;
        QTest::newRow("keys sent to the field") << false;
    }

    // Typed text goes where the cursor is and leaves the cursor after it, as does an undo from
    // the field's menu in the field the user is in.
    void typing_keeps_the_users_cursor() {
        QFETCH(bool, focused);
        auto widget = shown_narrow("dialog_cards", morvish);
        QLineEdit& title = title_of(*widget);
        if (focused) {
            widget->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(widget.get()));
            title.setFocus();
            QVERIFY(title.hasFocus());
        }
        title.setText(long_text);
        const int start = focused ? int(long_text.size()) : 0;
        QCOMPARE(title.cursorPosition(), start);
        QTest::keyClicks(&title, "xy");
        QCOMPARE(title.text(), QString(long_text).insert(start, "xy"));
        QCOMPARE(title.cursorPosition(), start + 2);
        if (!focused)
            return;
        QCoreApplication::processEvents();
        std::unique_ptr<QMenu> menu(title.createStandardContextMenu());
        menu->actions().first()->trigger(); // "Undo"
        QVERIFY(title.text().size() < long_text.size() + 2);
        QCOMPARE(title.cursorPosition(), title.text().size());
    }

    // A click puts the cursor where it is, in a field that takes no focus from it too.
    void a_click_places_the_cursor() {
        auto widget = shown_narrow("dialog_cards", morvish);
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        QLineEdit& title = title_of(*widget);
        title.setFocusPolicy(Qt::NoFocus);
        title.setText("abcdef");
        const QPoint point = point_at(title, 3);
        QVERIFY(!point.isNull());
        QTest::mouseClick(&title, Qt::LeftButton, {}, point);
        QVERIFY(!title.hasFocus());
        QCOMPARE(title.cursorPosition(), 3);
    }

    void dragged_text_goes_where_it_is_dropped_data() {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("dropped") << true;
        QTest::newRow("dragged away") << false;
    }

    // Text dragged over a field the user is not in goes where it is dropped, each event of the
    // drag in a turn of its own; once the drag is over, a text the program sets shows its start
    // again.
    void dragged_text_goes_where_it_is_dropped() {
        QFETCH(bool, dropped);
        auto widget = shown_narrow("dialog_cards", morvish);
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        QLineEdit& title = title_of(*widget);
        title.setText("abcdef");
        QCOMPARE(title.cursorPosition(), 0);
        const QPoint point = point_at(title, 3);
        QVERIFY(!point.isNull());
        QMimeData dragged;
        dragged.setText("XY");
        QDragEnterEvent enter(point, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&title, &enter);
        QCoreApplication::processEvents();
        QCOMPARE(title.cursorPosition(), 3);
        QDragMoveEvent move(point_at(title, 2), Qt::CopyAction, &dragged, Qt::LeftButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(&title, &move);
        QCoreApplication::processEvents();
        QCOMPARE(title.cursorPosition(), 2);
        if (dropped) {
            QDropEvent drop(point, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&title, &drop);
            QCOMPARE(title.text(), QString("abcXYdef"));
        } else {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(&title, &leave);
        }
        QCoreApplication::processEvents();
        title.setText(long_text);
        QCOMPARE(title.cursorPosition(), 0);
    }
};

QTEST_MAIN(TestTextStarts)
#include "test_text_starts.moc"
