/*
 * Checks that CrosswordWords::problems returns an empty string for answer sets a crossword player
 * can lay out, and otherwise returns a shared heading followed by one line that names the problem.
 * Every case builds its record through record_of, so answers reach problems escaped and with
 * clues, as editor records hold them. A timing case runs worst-case answers, but only in optimised
 * builds. The last case shows that H5PExporter::export_crossword reports the same text through its
 * failure pointer when it refuses, and leaves an existing file at the target untouched.
 */
#include "CrosswordWords.h"
#include "H5PExporter.h"
#include "OptimisedBuild.h"
#include "RecordFields.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A crossword record of answers, each with a clue, as the editor writes them.
Json record_of(const QStringList& answers) {
    // Each answer passes through RecordFields::escaped, and its clue is built from the escaped
    // form, so the "markup characters as typed" row checks the layout of escaped answers.
    Json words = Json::array();
    for (const QString& answer : answers)
        words.push_back({{"answer", RecordFields::escaped(answer)},
                         {"clue", "Clue for " + RecordFields::escaped(answer)},
                         {"orientation", "across"},
                         {"fixWord", false}});
    // Both keys are always present here; the "no words" row builds its Json by hand to leave
    // "words" out.
    return {{"taskDescription", "Solve the crossword puzzle"}, {"words", words}};
}

// Every refused case expects this prefix before its problem line, while an accepted case expects
// an empty string with no heading at all.
const QString heading = "The crossword player could not build a puzzle from these words. Please "
                        "change them and export again.\n";

// In the expected texts this advice follows only the "cannot place" messages, never those for
// repeated, too long or clueless words.
const QString unplaced_advice = " (fewer words, or words with more letters in common, will fit)";

// An answer of 100 letters, all `filler` but `shared` at `at`.
QString hundred_letters(char filler, int at, char shared = 'x') {
    // For example, hundred_letters('b', 10) gives ten 'b', one 'x' and 89 more 'b', so two such
    // answers can cross only at their single 'x'.
    QString answer(100, QLatin1Char(filler));
    answer[at] = QLatin1Char(shared);
    return answer;
}

} // namespace

class TestCrosswordWords : public QObject {
    Q_OBJECT

private slots:
    void answers_the_player_can_lay_out_pass_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::newRow("a short English lesson")
            << QStringList{"leaves", "sunlight", "Photosynthesis", "oxygen", "roots"};
        QTest::newRow("Arabic words sharing letters")
            << QStringList{"النباتات", "الماء", "الأوراق", "الجذور", "الشمس"};
        QTest::newRow("the editor's own first words")
            << QStringList{"Answer1", "Answer2", "Answer3", "Answer4", "Answer5"};
        // ß becomes ẞ, never SS, so these are two answers.
        QTest::newRow("sharp s") << QStringList{"Straße", "STRASSE"};
        // The limit is exactly 100 letters: this row passes, while the 101-letter row below is
        // refused.
        QTest::newRow("an answer of 100 letters")
            << QStringList{QString(100, 'a'), QStringLiteral("ab")};
        QTest::newRow("markup characters as typed") << QStringList{"a<b", "b&c"};
        // The first fills a whole row or column of the 100 cells; the second, crossing it at its
        // own 51st letter, fills the whole other way.
        QTest::newRow("two answers of 100 letters crossing in the middle")
            << QStringList{hundred_letters('b', 10), hundred_letters('y', 50)};
    }

    void answers_the_player_can_lay_out_pass() {
        QFETCH(QStringList, answers);
        // An empty QString means no problem was found, so no heading is added either.
        QCOMPARE(CrosswordWords::problems(record_of(answers)), QString());
    }

    void answers_the_player_cannot_lay_out_are_named_data() {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("problem");
        // Only the later answers are named, in record order and joined by ", ", because the first
        // answer is laid down and the rest must cross it.
        QTest::newRow("Arabic answers without a shared letter")
            << record_of({"قلم", "بيت", "كتب"})
            << "Answers the crossword cannot place among the others: بيت, كتب" + unplaced_advice;
        // Each crosses the first at its one shared letter, which leaves the third no place.
        QTest::newRow("answers sharing one letter cell")
            << record_of({"AB", "AC", "AD"})
            << "Answers the crossword cannot place among the others: AD" + unplaced_advice;
        // Repeats are matched without regard to case and each is named once, in the spelling it
        // first appears in: "word" at places 0 and 3, and "Long" at 1 with "long" at 4, give
        // "word, Long".
        QTest::newRow("repeated answers") << record_of({"word", "Long", "appears", "word", "long"})
                                          << "Answers used more than once: word, Long";
        // Crossing at its 50th letter, the second would need a 101st cell.
        QTest::newRow("two answers of 100 letters crossing before the middle")
            << record_of({hundred_letters('b', 10), hundred_letters('y', 49)})
            << "Answers the crossword cannot place among the others: " + QString(30, 'y') + "…" +
                   unplaced_advice;
        // Long answers are cut to their first 30 characters plus an ellipsis in messages, just as
        // the 100-letter unplaced answer is above.
        QTest::newRow("an answer of 101 letters")
            << record_of({QString(101, 'a'), "ab"})
            << "Answers longer than 100 letters: " + QString(30, 'a') + "…";
        // The same 30-character cut applies however long the answer is.
        QTest::newRow("an answer of 1,000 letters")
            << record_of({"leaf", QString(1000, 'l')})
            << "Answers longer than 100 letters: " + QString(30, 'l') + "…";
        // Each emoji takes two UTF-16 units, so 51 of them count as 102 and are refused; the
        // 30-unit cut then keeps 15 whole emoji.
        QTest::newRow("an answer counted in UTF-16 units as the player counts")
            << record_of({"ab", QString("😀").repeated(51)})
            << "Answers longer than 100 letters: " + QString("😀").repeated(15) + "…";
        // Only "moon" lacks a clue, so the 2 is its 1-based place among the words, not a count.
        QTest::newRow("a word without a clue") << Json{{"words",
                                                        {{{"answer", "sun"}, {"clue", "It shines"}},
                                                         {{"answer", "moon"}},
                                                         {{"answer", "sky"}, {"clue", "Blue"}}}}}
                                               << "Words without both an answer and a clue: 2";
        // A single valid word is refused with the same message as a record with no "words" key at
        // all.
        QTest::newRow("one word") << record_of({"sun"})
                                  << "A crossword needs at least two words with an answer and a "
                                     "clue.";
        QTest::newRow("no words") << Json{{"taskDescription", "x"}}
                                  << "A crossword needs at least two words with an answer and a "
                                     "clue.";
    }

    void answers_the_player_cannot_lay_out_are_named() {
        QFETCH(Json, record);
        QFETCH(QString, problem);
        // The expected text is always the heading followed directly by the row's problem line.
        QCOMPARE(CrosswordWords::problems(record), heading + problem);
    }

    // Answers chosen to cost the layout the most: the editor's 50 words, 51 to 100 letters long,
    // nearly all one letter, so that each crosses the others almost anywhere.
    void the_costliest_answers_are_judged_quickly_data() {
        // The shape is how many letters other than 'a' end each answer: 0, 1 or 2.
        QTest::addColumn<int>("shape");
        QTest::newRow("one letter") << 0;
        QTest::newRow("one other letter at the end") << 1;
        QTest::newRow("two other letters at the end") << 2;
    }

    void the_costliest_answers_are_judged_quickly() {
        // optimised_build comes from OptimisedBuild.h; the time bound is only checked when it is
        // true.
        if (!optimised_build)
            QSKIP("An unoptimised build says nothing of this time; the optimised builds run it.");
        QFETCH(int, shape);
        QStringList answers;
        // This makes 50 answers, 51 to 100 letters long, each mostly 'a'.
        for (int length = 51; length <= 100; ++length) {
            QString answer(length - shape, 'a');
            for (int other = 0; other < shape; ++other)
                answer += QChar(u'b' + (length + other) % 20);
            answers << answer;
        }
        QElapsedTimer timer;
        timer.start();
        // The result is discarded; only the time the call takes matters here.
        CrosswordWords::problems(record_of(answers));
        // The bound is 2000 ms, and the elapsed time is printed if it is exceeded.
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    }

    // A refused crossword leaves whatever was at the target as it was.
    void a_refused_crossword_writes_nothing() {
        // The temporary folder and everything in it are removed when the test ends.
        QTemporaryDir folder;
        const QString target = folder.filePath("crossword.h5p");
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the teacher's package");
        file.close();
        QString failure;
        // The duplicate answers make the export refuse, and the failure text is the same heading
        // plus problem line that problems produces.
        QVERIFY(!H5PExporter::export_crossword(record_of({"word", "word"}), target, &failure));
        QCOMPARE(failure, heading + "Answers used more than once: word");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes written before the refused export are still in the file.
        QCOMPARE(file.readAll(), QByteArray("the teacher's package"));
        // A valid record then exports to the same path with no failure pointer, so the earlier
        // refusal came from the words, not from the target.
        QVERIFY(H5PExporter::export_crossword(record_of({"leaves", "sunlight"}), target));
    }
};

QTEST_GUILESS_MAIN(TestCrosswordWords)
#include "test_crossword_words.moc"
