/*
 * Checks that BoxText::replace writes a text into a shown QTextEdit in full and leaves the box's
 * vertical scroll bar policy as it was. Each data row pairs a policy with a long or short text and
 * says whether the bar should be visible afterwards. The test replaces a first text, then the
 * row's text, and lets pending events run before it checks.
 */
#include "BoxText.h"

#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

class TestBoxText : public QObject {
    Q_OBJECT

private slots:
    void keeps_the_scroll_bar_policy_data() {
        QTest::addColumn<Qt::ScrollBarPolicy>("policy");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bar_shown");
        // Two thousand repeats of a Latin letter, a Hebrew letter and a space give 6000
        // characters, mixing scripts and far more than a 300 by 100 box can show.
        const QString long_text = QString(QStringLiteral("a\u05D0 ")).repeated(2000);
        QTest::newRow("as needed, a long text") << Qt::ScrollBarAsNeeded << long_text << true;
        QTest::newRow("as needed, a short text") << Qt::ScrollBarAsNeeded << "a" << false;
        QTest::newRow("never, a long text") << Qt::ScrollBarAlwaysOff << long_text << false;
        QTest::newRow("always, a short text") << Qt::ScrollBarAlwaysOn << "a" << true;
    }

    // The text is written whole and the box shows its scroll bar as its own policy says.
    void keeps_the_scroll_bar_policy() {
        QFETCH(Qt::ScrollBarPolicy, policy);
        QFETCH(QString, text);
        QFETCH(bool, bar_shown);
        QTextEdit box;
        box.setVerticalScrollBarPolicy(policy);
        box.resize(300, 100);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Writing a first text means the second replace must overwrite existing content, not only
        // fill an empty box.
        BoxText::replace(box, QStringLiteral("before"));
        BoxText::replace(box, text);
        // Lets queued layout and scroll bar updates run before the bar's visibility is read.
        QCoreApplication::processEvents();
        QCOMPARE(box.toPlainText(), text);
        QCOMPARE(box.verticalScrollBarPolicy(), policy);
        QCOMPARE(box.verticalScrollBar()->isVisible(), bar_shown);
    }
};

QTEST_MAIN(TestBoxText)
#include "test_box_text.moc"
