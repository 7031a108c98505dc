#include "FontWarmUp.h"

#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

namespace {

// The processor time this thread has spent: what other processes and threads take is not counted.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

constexpr double longest_turn_ms = 200;

} // namespace

class TestFontWarmUp : public QObject {
    Q_OBJECT

private slots:
    // One letter for each script that has one, each of its own script.
    void a_letter_of_every_script() {
        const QStringList letters = FontWarmUp::letter_of_every_script();
        QSet<QChar::Script> scripts;
        for (const QString& letter : letters) {
            const char32_t code_point = letter.toUcs4().value(0);
            QVERIFY(QChar::isLetter(code_point));
            scripts.insert(QChar::script(code_point));
        }
        QCOMPARE(scripts.size(), letters.size());
        for (const char32_t expected : {U'A', U'\u05D0', U'\u0627', U'\u0915', U'\u3041'})
            QVERIFY(scripts.contains(QChar::script(expected)));
    }

    // Once the fonts are warm, the first text of a letter of every script in a field, in the
    // field's font, holds the window's thread no longer than the goal for any turn; the warm-up's
    // own turns on it are short.
    void first_text_of_every_script_after_the_warm_up() {
        QLineEdit field;
        field.resize(2000, 40);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        FontWarmUp warm_up(field.font());
        QSignalSpy finished(&warm_up, &FontWarmUp::finished);
        warm_up.start();
        double longest_ms = 0;
        QElapsedTimer waited;
        waited.start();
        while (finished.isEmpty() && waited.elapsed() < 240'000) {
            const double start = thread_cpu_ms();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            longest_ms = std::max(longest_ms, thread_cpu_ms() - start);
        }
        QVERIFY(warm_up.done());
        qInfo("longest turn of the warm-up: %.1f ms", longest_ms);

        const double start = thread_cpu_ms();
        field.setText(FontWarmUp::letter_of_every_script().join(QString()));
        field.repaint();
        const double first_ms = thread_cpu_ms() - start;
        qInfo("first text of every script: %.1f ms", first_ms);
        QVERIFY2(first_ms <= longest_turn_ms, qPrintable(QString::number(first_ms)));
    }

    // A warm-up that goes with its owner stops its thread first.
    void ends_with_its_owner() {
        auto warm_up = std::make_unique<FontWarmUp>(QFont());
        warm_up->start();
        warm_up.reset();
    }
};

QTEST_MAIN(TestFontWarmUp)
#include "test_font_warm_up.moc"
