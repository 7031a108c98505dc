/*
 * Checks FittedText, which shortens UTF-8 text to a limit counted in UTF-16 units, the way a
 * QString counts its size. units counts those units up to a cap. start_of keeps the start and
 * end_of keeps the end, each cutting at a word boundary and marking the cut with "…". around keeps
 * a marker and fits as much of the text on either side as the limit allows. Each row gives an
 * input and its expected result, and each cut is also checked to fit within the limit with its "…"
 * included.
 */
#include "FittedText.h"

#include <QString>
#include <QTest>

namespace {

// FittedText takes and returns UTF-8 std::string, so each row's QString is converted here.
std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

class TestFittedText : public QObject {
    Q_OBJECT

private slots:
    void units_are_counted_as_a_field_counts_them_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("most");
        QTest::addColumn<qsizetype>("units");
        QTest::newRow("Latin") << "leaves" << qsizetype(10) << qsizetype(6);
        // Counts units, not bytes: the four Arabic letters take 8 bytes but 4 units.
        QTest::newRow("Arabic, two bytes a letter") << "ورقة" << qsizetype(10) << qsizetype(4);
        QTest::newRow("Chinese, three bytes a character")
            << "叶子" << qsizetype(10) << qsizetype(2);
        // Each of the two characters lies outside 16 bits and takes a surrogate pair, so together
        // they take 4 units.
        QTest::newRow("beyond 16 bits, two units") << "😀𠀀" << qsizetype(10) << qsizetype(4);
        // Counting stops at most: 5000 letters with a limit of 250 give 250.
        QTest::newRow("counted up to most")
            << QString(5000, u'a') << qsizetype(250) << qsizetype(250);
    }

    void units_are_counted_as_a_field_counts_them() {
        QFETCH(QString, text);
        QFETCH(qsizetype, most);
        QFETCH(qsizetype, units);
        QCOMPARE(FittedText::units(utf8(text), most), units);
    }

    void a_start_is_cut_at_a_word_s_end_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("longest");
        QTest::addColumn<QString>("fitted");
        QTest::newRow("fits") << "Leaves hold sugar." << qsizetype(18) << "Leaves hold sugar.";
        // The text is 18 units, so 17 cannot hold it. The cut falls after "hold", and "Leaves
        // hold…" takes 12 units.
        QTest::newRow("English") << "Leaves hold sugar." << qsizetype(17) << "Leaves hold…";
        QTest::newRow("English, the blank after a word dropped")
            << "Leaves hold sugar." << qsizetype(13) << "Leaves hold…";
        QTest::newRow("French, an elided word whole")
            << "L'été, les feuilles" << qsizetype(7) << "L'été,…";
        QTest::newRow("Arabic") << "تحدث عملية البناء الضوئي" << qsizetype(12) << "تحدث عملية…";
        QTest::newRow("Chinese, between characters")
            << "光合作用发生在叶子中" << qsizetype(5) << "光合作用…";
        // Each 𠀀 takes 2 units, so one of them plus "…" makes 3. Two would make 5, more than 4.
        QTest::newRow("beyond 16 bits, a character whole") << "𠀀𠀀𠀀" << qsizetype(4) << "𠀀…";
        QTest::newRow("a word longer than the room, between characters")
            << "Photosynthesis" << qsizetype(6) << "Photo…";
        QTest::newRow("a letter and its accent together")
            << "e\u0301e\u0301e\u0301" << qsizetype(4) << "e\u0301…";
        // A blank replaces the character at index 100, so the first word is 100 letters long. The
        // rest is one word far longer than 250 units, so the cut falls at the blank.
        QTest::newRow("a text far longer than read") << QString(10'000, u'a').replace(100, 1, u' ')
                                                     << qsizetype(250) << QString(100, u'a') + "…";
    }

    void a_start_is_cut_at_a_word_s_end() {
        QFETCH(QString, text);
        QFETCH(qsizetype, longest);
        QFETCH(QString, fitted);
        const QString kept = QString::fromStdString(FittedText::start_of(utf8(text), longest));
        QCOMPARE(kept, fitted);
        QVERIFY(kept.size() <= longest);
    }

    void an_end_is_cut_at_a_word_s_start_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("longest");
        QTest::addColumn<QString>("fitted");
        QTest::newRow("fits") << "Leaves hold sugar." << qsizetype(18) << "Leaves hold sugar.";
        QTest::newRow("English") << "Leaves hold sugar." << qsizetype(17) << "…hold sugar.";
        // "البناء الضوئي" is 13 units, plus 1 for "…".
        QTest::newRow("Arabic") << "تحدث عملية البناء الضوئي" << qsizetype(14) << "…البناء الضوئي";
        QTest::newRow("Chinese, between characters")
            << "光合作用发生在叶子中" << qsizetype(4) << "…叶子中";
        QTest::newRow("a word longer than the room, between characters")
            << "Photosynthesis" << qsizetype(6) << "…hesis";
        QTest::newRow("beyond 16 bits, a character whole") << "𠀀𠀀𠀀" << qsizetype(4) << "…𠀀";
    }

    void an_end_is_cut_at_a_word_s_start() {
        QFETCH(QString, text);
        QFETCH(qsizetype, longest);
        QFETCH(QString, fitted);
        const QString kept = QString::fromStdString(FittedText::end_of(utf8(text), longest));
        QCOMPARE(kept, fitted);
        QVERIFY(kept.size() <= longest);
    }

    void the_middle_is_kept_with_what_fits_around_it_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<qsizetype>("longest");
        QTest::addColumn<QString>("fitted");
        QTest::newRow("fits") << "Green "
                              << " hold sugar." << qsizetype(22) << "Green ____ hold sugar.";
        QTest::newRow("both sides cut")
            << "In summer the green "
            << " hold the sugar they make." << qsizetype(24) << "…green ____ hold the…";
        QTest::newRow("a short end whole, the start given the rest")
            << "In summer the green "
            << " grow." << qsizetype(22) << "…the green ____ grow.";
        QTest::newRow("a short start whole, the end given the rest")
            << "The "
            << " hold the sugar they make." << qsizetype(24) << "The ____ hold the sugar…";
        QTest::newRow("Chinese") << "夏天的绿色"
                                 << "储存糖分和能量" << qsizetype(12) << "…的绿色____储存糖…";
    }

    void the_middle_is_kept_with_what_fits_around_it() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(qsizetype, longest);
        QFETCH(QString, fitted);
        const QString kept =
            QString::fromStdString(FittedText::around(utf8(before), "____", utf8(after), longest));
        QCOMPARE(kept, fitted);
        QVERIFY(kept.size() <= longest);
    }
};

QTEST_GUILESS_MAIN(TestFittedText)
#include "test_fitted_text.moc"
