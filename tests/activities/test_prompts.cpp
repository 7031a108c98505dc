/*
 * Checks QuestionGenerator::build_prompt and requirement_lines. For each template, building with
 * every place empty gives a fixed length and line count. Filling one place with "@" grows the
 * prompt by the number of times that place occurs, and dropping a place throws invalid_argument.
 * Further tests show that values are inserted verbatim in one pass, and that requirement lines are
 * formatted from a JSON list or refused.
 */
#include "QuestionGenerator.h"

#include <QTest>

#include <stdexcept>

namespace {

using Values = std::map<QString, QString>;

// Eight spaces, the indentation the prompts put before inserted values and on their last two
// lines.
const QString eight_blanks(8, u' ');

// Every place of the template with the empty text, except the given ones.
Values empty_values(const QStringList& places, const Values& given = {}) {
    Values values;
    for (const QString& place : places)
        values[place] = "";
    for (const auto& [place, value] : given)
        values[place] = value;
    return values;
}

} // namespace

class TestPrompts : public QObject {
    Q_OBJECT

private slots:
    void fixed_text_lines_and_places_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fixed_length");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QVariantMap>("places"); // place -> number of occurrences
        // Every template has lesson_text and instructions once; the per-template counts add the
        // other places.
        auto places = [](std::initializer_list<std::pair<const char*, int>> counts) {
            QVariantMap map{{"lesson_text", 1}, {"instructions", 1}};
            for (const auto& [place, count] : counts)
                map[place] = count;
            return map;
        };
        QTest::newRow("crossword")
            << "crossword" << 882 << 20 << places({{"num_words", 1}, {"language", 3}});
        QTest::newRow("dialog cards")
            << "dialog_cards" << 898 << 23 << places({{"num_cards", 1}, {"language", 4}});
        QTest::newRow("true/false")
            << "true_false" << 873 << 24 << places({{"num_questions", 1}, {"language", 2}});
        QTest::newRow("drag words")
            << "drag_words" << 988 << 23
            << places({{"language", 2}, {"num_words", 1}, {"num_distractors", 1}});
        QTest::newRow("fill blanks")
            << "fill_blanks" << 821 << 21 << places({{"num_blanks", 1}, {"language", 1}});
        QTest::newRow("find words")
            << "find_words" << 846 << 22 << places({{"language", 2}, {"num_words", 1}});
        QTest::newRow("single choice")
            << "single_choice_set" << 943 << 26 << places({{"num_questions", 1}, {"language", 2}});
        QTest::newRow("multiple choice")
            << "multiple_choice" << 1518 << 39
            << places({{"question_count", 1}, {"language", 3}, {"requirements", 1}});
        QTest::newRow("mark words")
            << "mark_words" << 1034 << 26 << places({{"language", 3}, {"num_words", 1}});
    }

    void fixed_text_lines_and_places() {
        QFETCH(QString, name);
        QFETCH(int, fixed_length);
        QFETCH(int, lines);
        QFETCH(QVariantMap, places);

        const QString empty = QuestionGenerator::build_prompt(name, empty_values(places.keys()));
        // With every place empty the size is the template's own text alone, e.g. 882 characters
        // for crossword.
        QCOMPARE(empty.size(), fixed_length);
        // Lines are newlines plus one, so crossword's 20 lines means 19 newline characters.
        QCOMPARE(empty.count(u'\n') + 1, lines);
        QVERIFY(empty.startsWith(u'\n'));
        QVERIFY(empty.endsWith("Extra instructions : \n" + eight_blanks + "\n" + eight_blanks));
        // The expected lengths count only LF line ends, so a CR anywhere would break them.
        QVERIFY(!empty.contains(u'\r'));
        for (const QString& place : places.keys()) {
            // Since "@" is one character, the growth equals the place's occurrences; e.g.
            // crossword's language gives 882 + 3 = 885. The "@" count also shows that the template
            // has no "@" of its own.
            const QString filled =
                QuestionGenerator::build_prompt(name, empty_values(places.keys(), {{place, "@"}}));
            QCOMPARE(filled.size() - fixed_length, places[place].toInt());
            QCOMPARE(filled.count(u'@'), places[place].toInt());
        }
        // One place too few is refused: the listed places are all the template has.
        Values missing = empty_values(places.keys());
        // Every template has instructions, so removing it makes one place too few for each row.
        missing.erase("instructions");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 QuestionGenerator::build_prompt(name, missing));
    }

    void crossword_prompt_as_sent() {
        const QString prompt = QuestionGenerator::build_prompt("crossword", {{"num_words", "10"},
                                                                             {"language", "French"},
                                                                             {"lesson_text", ""},
                                                                             {"instructions", ""}});
        // 902 = 882 fixed + "10" once (2) + "French" three times (18).
        QCOMPARE(prompt.size(), 902);
        QVERIFY(prompt.contains("create 10 crossword clues"));
        QCOMPARE(prompt.count("French language"), 3);
        QVERIFY(prompt.endsWith("Extra instructions : \n" + eight_blanks + "\n" + eight_blanks));
    }

    void values_go_in_unchanged_and_are_never_rescanned_data() {
        QTest::addColumn<QString>("lesson_text");
        QTest::newRow("lines") << "first line\nsecond line\n  third";
        // Values written like place markers must stay as written, because inserted text is not
        // scanned again for places.
        QTest::newRow("place names") << "\u27e6language\u27e7 and \u27e6instructions\u27e7";
        QTest::newRow("braces and quotes") << "{\"a\": [1, 2]} `(*x*)` 'q' \\";
        QTest::newRow("non-ASCII") << "é 中文 العربية";
    }

    void values_go_in_unchanged_and_are_never_rescanned() {
        QFETCH(QString, lesson_text);
        const QString prompt = QuestionGenerator::build_prompt(
            "fill_blanks", {{"num_blanks", "3"},
                            {"language", "German"},
                            {"lesson_text", lesson_text},
                            {"instructions", "\u27e6num_blanks\u27e7"}});
        // The lesson text follows the eight-space indent on its own line, with inner newlines and
        // quotes kept.
        QVERIFY(prompt.contains("\n" + eight_blanks + lesson_text + "\n"));
        // The instructions value looks like the num_blanks place but comes out literally, not as
        // "3".
        QVERIFY(prompt.contains("\n" + eight_blanks + "\u27e6num_blanks\u27e7\n"));
        QVERIFY(prompt.contains("in German language (text"));
        // 821 fixed + "3" (1) + "German" (6) + the lesson + 12 for the instructions value, whose
        // two brackets are one UTF-16 unit each around ten letters; all test texts are in the BMP,
        // so size() counts their characters.
        QCOMPARE(prompt.size(), 821 + 1 + 6 + lesson_text.size() + 12);
    }

    void requirement_lines_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("lines");
        // Each entry becomes "Question N: exactly M choices", with entries joined by newlines and
        // no trailing newline; an empty list gives an empty string.
        QTest::newRow("two entries")
            << R"([{"question_number": 1, "num_choices": 4}, {"question_number": 2, "num_choices": 3}])"
            << "Question 1: exactly 4 choices\nQuestion 2: exactly 3 choices";
        QTest::newRow("empty list") << "[]"
                                    << "";
        QTest::newRow("texts unchanged, other members ignored")
            << R"([{"num_choices": "four", "question_number": " 7", "extra": null}])"
            << "Question  7: exactly four choices";
        QTest::newRow("other values in plain form")
            << R"([{"question_number": 2.5, "num_choices": true}])"
            << "Question 2.5: exactly true choices";
    }

    void requirement_lines() {
        QFETCH(QString, config);
        QFETCH(QString, lines);
        QCOMPARE(QuestionGenerator::requirement_lines(Json::parse(config.toStdString())), lines);
    }

    void bad_questions_config_is_refused_data() {
        QTest::addColumn<QString>("config");
        // A missing member, a non-object entry, a non-list config or null must each throw
        // invalid_argument.
        QTest::newRow("no num_choices") << R"([{"question_number": 1}])";
        QTest::newRow("no question_number") << R"([{"num_choices": 1}])";
        QTest::newRow("entry not a record") << "[[1, 4]]";
        QTest::newRow("not a list") << R"({"question_number": 1, "num_choices": 4})";
        QTest::newRow("null") << "null";
    }

    void bad_questions_config_is_refused() {
        QFETCH(QString, config);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, QuestionGenerator::requirement_lines(
                                                            Json::parse(config.toStdString())));
    }
};

QTEST_GUILESS_MAIN(TestPrompts)
#include "test_prompts.moc"
