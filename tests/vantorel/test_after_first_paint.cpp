/*
 * Checks that AfterFirstPaint::run calls its action only after the widget's first paint, never
 * before showing, only once despite a later repaint, and that its watcher child is deleted right
 * after running rather than with the widget.
 */
#include "AfterFirstPaint.h"

#include <QTest>
#include <QWidget>

class TestAfterFirstPaint : public QObject {
    Q_OBJECT

private slots:
    void action_runs_once_after_the_first_paint() {
        QWidget widget;
        int runs = 0;
        AfterFirstPaint::run(widget, [&] { ++runs; });
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTRY_COMPARE(runs, 1);
        widget.repaint();
        QTest::qWait(20);
        QCOMPARE(runs, 1);
        // Its work done, the watcher is gone at once rather than with the widget.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(widget.findChildren<AfterFirstPaint*>().isEmpty());
    }
};

QTEST_MAIN(TestAfterFirstPaint)
#include "test_after_first_paint.moc"
