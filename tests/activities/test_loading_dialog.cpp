/*
 * Checks LoadingDialog's defaults, its shared icon, the order of its constructor arguments, its
 * fixed size and title bar, how its texts are replaced, and how it hides on Escape.
 */
#include "LoadingDialog.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

class TestLoadingDialog : public QObject {
    Q_OBJECT

private slots:
    // A progress bar whose minimum and maximum are both 0 shows Qt's busy indicator instead of a
    // percentage. The layout holds the message, the bar and the status in that order.
    void defaults() {
        LoadingDialog dialog;
        QCOMPARE(dialog.parent(), nullptr);
        QCOMPARE(dialog.windowTitle(), QString("Please Wait"));
        QCOMPARE(dialog.message_label->text(), QString("Processing request..."));
        QCOMPARE(dialog.status_label->text(), QString("Contacting AI service..."));
        QCOMPARE(dialog.status_label->styleSheet(), QString("color: #666; font-size: 10px;"));
        QCOMPARE(dialog.message_label->font().family(), QString("Arial"));
        QCOMPARE(dialog.message_label->font().pointSize(), 12);
        QCOMPARE(dialog.message_label->alignment(), Qt::AlignCenter);
        QCOMPARE(dialog.status_label->alignment(), Qt::AlignCenter);
        QCOMPARE(dialog.progress_bar->minimum(), 0);
        QCOMPARE(dialog.progress_bar->maximum(), 0);
        QVERIFY(dialog.isModal());
        auto* layout = qobject_cast<QVBoxLayout*>(dialog.layout());
        QVERIFY(layout);
        QCOMPARE(layout->spacing(), 20);
        QCOMPARE(layout->indexOf(dialog.message_label), 0);
        QCOMPARE(layout->indexOf(dialog.progress_bar), 1);
        QCOMPARE(layout->indexOf(dialog.status_label), 2);
    }

    // The icon is read from its file once, not at each generation's dialog.
    void icon_is_decoded_once() {
        LoadingDialog first;
        LoadingDialog second;
        // Equal cache keys show that both dialogs hold the same icon data, not two decodings of
        // the file.
        QCOMPARE(second.windowIcon().cacheKey(), first.windowIcon().cacheKey());
    }

    void parent_comes_first() {
        QWidget editor;
        // The parent widget is the first argument and the message the second.
        LoadingDialog dialog(&editor, "Generating crossword questions...");
        QCOMPARE(dialog.parentWidget(), &editor);
        QCOMPARE(dialog.message_label->text(), QString("Generating crossword questions..."));
    }

    void title_bar_without_buttons_and_fixed_size() {
        LoadingDialog dialog;
        // Only these flags are set, so the title bar shows no close, minimise or maximise buttons;
        // equal minimum and maximum sizes fix the size at 350 by 150.
        QCOMPARE(dialog.windowFlags(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        QCOMPARE(dialog.minimumSize(), QSize(350, 150));
        QCOMPARE(dialog.maximumSize(), QSize(350, 150));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.size(), QSize(350, 150));
    }

    void status_and_message_are_replaced() {
        LoadingDialog dialog;
        dialog.show();
        const QRect status_place = dialog.status_label->geometry();
        dialog.update_status("Sending request to AI service...");
        QCOMPARE(dialog.status_label->text(), QString("Sending request to AI service..."));
        // An empty status keeps the label's geometry, so the rest of the dialog does not move.
        dialog.update_status("");
        QCOMPARE(dialog.status_label->text(), QString());
        QCOMPARE(dialog.status_label->geometry(), status_place);
        dialog.update_message("Still working");
        QCOMPARE(dialog.message_label->text(), QString("Still working"));
    }

    void escape_hides_and_a_later_close_is_harmless() {
        LoadingDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Escape closes the dialog by hiding it; updating the status afterwards and calling close
        // still work, and close returns true.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        dialog.update_status("Processing response...");
        QVERIFY(dialog.close());
        QVERIFY(!dialog.isVisible());
    }
};

// QTEST_MAIN makes a QApplication here, since the test shows widgets.
QTEST_MAIN(TestLoadingDialog)
#include "test_loading_dialog.moc"
