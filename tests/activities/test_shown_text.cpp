#include "ShownText.h"
#include "ThreadTime.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>
#include <stdexcept>
#include <string>

Q_DECLARE_METATYPE(TextRoom)

namespace {

const QString ellipsis = QStringLiteral("…");

// A text from outside of the largest size a reply may have, with no place to break a line.
std::string without_break_points() {
    return std::string(std::size_t(16) << 20, 'x');
}

// The widget that shows a room's text, laid out as its window would.
std::unique_ptr<QWidget> widget_showing(const QString& kind, const QString& text) {
    if (kind == "area") {
        auto area = std::make_unique<QPlainTextEdit>();
        area->setReadOnly(true);
        area->setPlainText(text);
        return area;
    }
    auto label = std::make_unique<QLabel>(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(kind == "box");
    return label;
}

} // namespace

class TestShownText : public QObject {
    Q_OBJECT

private slots:
    void a_text_is_cut_to_its_room_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextRoom>("room");
        QTest::addColumn<QString>("shown");
        const TextRoom four{4, 2};
        QTest::newRow("shorter") << "abc" << four << "abc";
        QTest::newRow("as long as the room") << "abcd" << four << "abcd";
        QTest::newRow("longer") << "abcde" << four << "abcd" + ellipsis;
        QTest::newRow("two lines") << "a\nb" << four << "a\nb";
        QTest::newRow("a third line") << "a\nb\nc" << four << "a\nb" + ellipsis;
        QTest::newRow("a line ending in a break") << "a\nb\n" << four << "a\nb" + ellipsis;
        QTest::newRow("carriage return and line feed break once") << "a\r\nb" << four << "a\r\nb";
        QTest::newRow("carriage returns alone break") << "a\rb\rc" << four << "a\rb" + ellipsis;
        QTest::newRow("paragraph separator") << "a\u2029b\u2029c" << four << "a\u2029b" + ellipsis;
        QTest::newRow("a pair within the room") << "ab\U0001F600" << four << "ab\U0001F600";
        QTest::newRow("a pair across the bound goes whole")
            << "abc\U0001F600" << four << "abc" + ellipsis;
        QTest::newRow("one line") << "reason\nquoted" << ShownText::line << "reason" + ellipsis;
    }

    // The start is kept, so a message's reason stays readable, and "…" marks where it was cut.
    void a_text_is_cut_to_its_room() {
        QFETCH(QString, text);
        QFETCH(TextRoom, room);
        QFETCH(QString, shown);
        QCOMPARE(ShownText::cut(text, room), shown);
        QCOMPARE(ShownText::cut(text.toStdString(), room), shown);
    }

    void utf8_is_cut_as_its_text_data() {
        QTest::addColumn<QString>("piece");
        QTest::newRow("one byte") << "x";
        QTest::newRow("two bytes") << "\u00e9";
        QTest::newRow("three bytes") << "\u20ac";
        QTest::newRow("four bytes") << "\U0001F600";
        QTest::newRow("mixed") << "a\u00e9\u20ac\U0001F600";
    }

    // Only the start of UTF-8 text is decoded; what is shown is what the decoded whole would show,
    // at the room's bound and on either side of it.
    void utf8_is_cut_as_its_text() {
        QFETCH(QString, piece);
        const TextRoom room{100, 1};
        for (qsizetype count = 1; count <= 120; ++count) {
            const QString text = piece.repeated(count);
            QCOMPARE(ShownText::cut(text.toStdString(), room), ShownText::cut(text, room));
        }
    }

    // A byte that is no UTF-8 is shown as the replacement character, as a whole decode shows it.
    void invalid_utf8_is_cut_as_its_decoded_text() {
        std::string text(400, '\xff');
        QCOMPARE(ShownText::cut(text, ShownText::line),
                 QString(ShownText::line.units, QChar::ReplacementCharacter) + ellipsis);
    }

    // A failure's text, of any length, keeps its start within a box's room.
    void a_failure_is_cut_to_a_box() {
        const std::runtime_error failure("The reason: " + without_break_points());
        const QString shown = ShownText::of(failure);
        QCOMPARE(shown.size(), ShownText::box.units + 1);
        QVERIFY(shown.startsWith("The reason: xxx"));
        QVERIFY(shown.endsWith(ellipsis));
    }

    void each_room_is_laid_out_at_once_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<TextRoom>("room");
        QTest::newRow("line") << "line" << ShownText::line;
        QTest::newRow("box") << "box" << ShownText::box;
        QTest::newRow("area") << "area" << ShownText::area;
    }

    // A text without break points of the largest size a reply has, cut to a room, is shown by the
    // kind of widget that shows it, and laid out again at each resize, holding the window's
    // thread under 200 ms in any turn (this thread's processor time).
    void each_room_is_laid_out_at_once() {
        QFETCH(QString, kind);
        QFETCH(TextRoom, room);
        const std::string text = without_break_points();
        QString shown;
        double longest = thread_time::ms_of([&] { shown = ShownText::cut(text, room); });
        QCOMPARE(shown.size(), room.units + 1);
        std::unique_ptr<QWidget> widget;
        longest = std::max(longest, thread_time::ms_of([&] {
                               widget = widget_showing(kind, shown);
                               widget->resize(800, 600);
                               widget->show();
                               QCoreApplication::processEvents();
                           }));
        for (const int width : {300, 1200, 640})
            longest = std::max(longest, thread_time::ms_of([&] {
                                   widget->resize(width, 500);
                                   QCoreApplication::processEvents();
                               }));
        qInfo("longest turn: %.1f ms", longest);
        QVERIFY2(longest < 200, qPrintable(QStringLiteral("%1 ms").arg(longest)));
    }
};

QTEST_MAIN(TestShownText)
#include "test_shown_text.moc"
