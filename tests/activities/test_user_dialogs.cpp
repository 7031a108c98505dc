#include "UserDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// The real boxes first: test mode, once on, stays on for the process.
class TestUserDialogs : public QObject {
    Q_OBJECT

private slots:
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
    }
};

QTEST_MAIN(TestUserDialogs)
#include "test_user_dialogs.moc"
