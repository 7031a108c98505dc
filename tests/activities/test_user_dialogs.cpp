#include "ChildrenOfTest.h"
#include "ShownText.h"
#include "ThreadTime.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {

constexpr const char* waiting_box_probe_argument = "--waiting-box-probe";

// In a process of its own: a second box of a window is asked for while the first is held open,
// and says when it comes.
int waiting_box_probe(int argc, char** argv) {
    QApplication application(argc, argv);
    UserDialogs::begin_test_mode();
    QWidget window;
    UserDialogs::hold_next_box(2, [] { std::puts("first closed"); });
    QTimer::singleShot(0, [&window] {
        UserDialogs::warning(&window, "second", "");
        std::puts("second shown");
    });
    UserDialogs::information(&window, "first", "");
    return 0;
}

// The titles of the message boxes shown now.
QStringList shown_box_titles() {
    QStringList titles;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
            titles << widget->windowTitle();
    titles.sort();
    return titles;
}

// Runs call from a timer on a turn of whichever event loop runs next: unlike a posted call, it
// also comes in an event loop that another posted call runs.
void on_a_turn(QObject& owner, std::function<void()> call) {
    auto* timer = new QTimer(&owner);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, &owner, std::move(call));
    timer->start(0);
}

QStringList titles_of(const std::vector<UserDialogs::Box>& boxes) {
    QStringList titles;
    for (const UserDialogs::Box& box : boxes)
        titles << box.title;
    return titles;
}

} // namespace

// The real boxes first: test mode, once on, stays on for the process.
class TestUserDialogs : public QObject {
    Q_OBJECT

    bool waiting_boxes_come_ = true;

private slots:
    // A box that waits for the open box of its window comes once that one is closed. Run in a
    // process of its own, which a box that never comes holds forever, as it would the rows below.
    void a_waiting_box_comes_once_the_open_one_closes() {
        QProcess child;
        children_of_test::tie(child);
        child.start(QCoreApplication::applicationFilePath(), {waiting_box_probe_argument});
        waiting_boxes_come_ = child.waitForFinished(60000);
        QVERIFY2(waiting_boxes_come_, "the second box did not come within 60 s");
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), QByteArray("first closed\nsecond shown\n"));
    }

    void a_real_box_shows_markup_as_selectable_plain_text() {
        QString format_seen;
        Qt::TextInteractionFlags flags_seen;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            format_seen = box->textFormat() == Qt::PlainText ? "plain" : "other";
            flags_seen = box->textInteractionFlags();
            QCOMPARE(box->text(), QString("<b>bold</b>"));
            QCOMPARE(box->windowTitle(), QString("Error"));
            QCOMPARE(box->icon(), QMessageBox::Critical);
            box->accept();
        });
        UserDialogs::critical(nullptr, "Error", "<b>bold</b>");
        QCOMPARE(format_seen, QString("plain"));
        // The text can be copied: an address to open by hand, an error to pass on.
        QVERIFY(flags_seen.testFlag(Qt::TextSelectableByMouse));
        QVERIFY(flags_seen.testFlag(Qt::TextSelectableByKeyboard));
    }

    // A text from outside of the largest size a reply has, without a place to break a line, is
    // cut to a box's room with "…", its start kept, before the box lays it out: the box is shown
    // holding the window's thread under 200 ms (its processor time, from the call to the first
    // turn of the box's own loop, painted).
    void a_real_box_cuts_a_text_from_outside_to_its_room() {
        const QString text = QStringLiteral("Reason: ") + QString(qsizetype(16) << 20, u'x');
        QString shown;
        double start_ms = 0;
        double shown_ms = 0;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            box->grab();
            shown_ms = thread_time::now_ms() - start_ms;
            shown = box->text();
            box->accept();
        });
        start_ms = thread_time::now_ms();
        UserDialogs::critical(nullptr, "Error", text);
        QCOMPARE(shown, text.first(ShownText::box.units) + QStringLiteral("…"));
        qInfo("the box shown in %.1f ms", shown_ms);
        QVERIFY2(shown_ms < 200, qPrintable(QStringLiteral("%1 ms").arg(shown_ms)));
    }

    // A box asked for in the event loop of an open box of its window comes once that one is
    // closed; the call that asked for it returns once it is closed too.
    void a_real_box_waits_for_the_open_box_of_its_window() {
        if (!waiting_boxes_come_)
            QSKIP("a box that waits never comes");
        QWidget window;
        QObject turns;
        QStringList seen;
        on_a_turn(turns, [&] {
            auto* first = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(first);
            on_a_turn(turns, [&] {
                UserDialogs::information(&window, "Second", "two");
                seen << "second returned";
            });
            // Comes while the second box waits.
            on_a_turn(turns, [&, first] {
                seen << shown_box_titles();
                on_a_turn(turns, [&] {
                    seen << shown_box_titles();
                    QApplication::activeModalWidget()->close();
                });
                first->accept();
            });
        });
        UserDialogs::warning(&window, "First", "one");
        QCOMPARE(seen, QStringList({"First", "Second", "second returned"}));
    }

    void boxes_are_recorded_in_test_mode() {
        UserDialogs::begin_test_mode();
        QWidget parent;
        UserDialogs::warning(&parent, "Warning", "first");
        UserDialogs::message(nullptr, "Note", "second");
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), size_t(2));
        QCOMPARE(boxes[0].icon, UserDialogs::Icon::Warning);
        QCOMPARE(boxes[0].title, QString("Warning"));
        QCOMPARE(boxes[0].text, QString("first"));
        QCOMPARE(boxes[0].parent, &parent);
        QCOMPARE(boxes[1].icon, UserDialogs::Icon::None);
        QVERIFY(UserDialogs::take_boxes().empty());
    }

    // What a test reads is what a box would show: cut to a box's room.
    void boxes_are_recorded_as_shown() {
        UserDialogs::begin_test_mode();
        const QString text = QString(ShownText::box.units + 1, u'x');
        UserDialogs::warning(nullptr, "Warning", text);
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].text, ShownText::cut(text, ShownText::box));
    }

    // Boxes of one window come in the order they were asked for, each once the one before is
    // closed, however their event loops nest; a box of another window does not wait, and one
    // whose widget went while it waited is not shown.
    void boxes_of_a_window_come_in_the_order_asked() {
        if (!waiting_boxes_come_)
            QSKIP("a box that waits never comes");
        UserDialogs::begin_test_mode();
        QWidget window;
        QWidget other;
        auto* gone = new QWidget(&window);
        QObject turns;
        QStringList while_first_open;
        QStringList returned;
        UserDialogs::hold_next_box(
            4, [&] { while_first_open = titles_of(UserDialogs::take_boxes()); });
        on_a_turn(turns, [&] {
            UserDialogs::warning(&window, "second", "");
            returned << "second";
        });
        on_a_turn(turns, [&] {
            UserDialogs::warning(gone, "gone", "");
            returned << "gone";
        });
        on_a_turn(turns, [&] {
            UserDialogs::warning(&window, "third", "");
            returned << "third";
        });
        on_a_turn(turns, [&] {
            UserDialogs::message(&other, "other window", "");
            delete gone;
        });
        UserDialogs::information(&window, "first", "");
        QCOMPARE(while_first_open, QStringList({"first", "other window"}));
        QCOMPARE(titles_of(UserDialogs::take_boxes()), QStringList({"second", "third"}));
        QCOMPARE(returned, QStringList({"third", "gone", "second"}));
    }

    void file_dialogs_and_browser_take_queued_answers_in_order() {
        UserDialogs::begin_test_mode();
        UserDialogs::queue_file_name("/tmp/a.h5p");
        UserDialogs::queue_file_name("");
        UserDialogs::queue_open_url_result(false);
        QCOMPARE(UserDialogs::save_file_name(nullptr, "Save", "a.h5p", "H5P Files (*.h5p)"),
                 QString("/tmp/a.h5p"));
        QCOMPARE(UserDialogs::open_file_name(nullptr, "Open", "", "All Files (*)"), QString());
        QVERIFY(!UserDialogs::open_url(QUrl("https://example.invalid/contact")));
        QCOMPARE(UserDialogs::take_requests(),
                 QStringList({"Save|a.h5p|H5P Files (*.h5p)", "Open||All Files (*)",
                              "https://example.invalid/contact"}));
        QCOMPARE(UserDialogs::drop_unused_answers(), 0);
        UserDialogs::queue_file_name("left over");
        QCOMPARE(UserDialogs::drop_unused_answers(), 1);
        // A hold left over holds no later box.
        bool held = false;
        UserDialogs::hold_next_box(1, [&] { held = true; });
        QCOMPARE(UserDialogs::drop_unused_answers(), 1);
        UserDialogs::information(nullptr, "after", "");
        QVERIFY(!held);
        QCOMPARE(UserDialogs::take_boxes().size(), 1u);
    }
};

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == waiting_box_probe_argument)
        return waiting_box_probe(argc, argv);
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true); // as QTEST_MAIN does
    TestUserDialogs test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_user_dialogs.moc"
