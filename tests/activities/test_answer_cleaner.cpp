/*
 * Tests AnswerCleaner. strip_fences removes code fences of three or more backquotes, a json tag in
 * either case after the opening fence (even after a space or tab), a line holding only the word
 * json, and blanks around the text, Unicode blanks included, and leaves everything else untouched.
 * parse strips the same way and then reads exactly one JSON value of any kind, keeping member
 * order. Anything that is not a single valid value throws Json::parse_error, and nesting beyond 64
 * levels throws a runtime_error with its own message. Each _data function lists rows that the
 * matching test fetches and checks one by one.
 */
#include "AnswerCleaner.h"
#include "NestedJson.h"

#include <QTest>

class TestAnswerCleaner : public QObject {
    Q_OBJECT

private slots:
    void fences_go_and_the_text_inside_stays_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("fenced, tagged json") << "```json\n{\"a\": 1}\n```"
                                             << "{\"a\": 1}";
        QTest::newRow("fenced, tagged JSON") << "```JSON\n{\"a\": 1}\n```"
                                             << "{\"a\": 1}";
        QTest::newRow("fenced, no tag") << "```\n[1]\n```"
                                        << "[1]";
        // With the fence on one line the tag still goes: it ends where the brace begins, and the
        // closing fence goes too.
        QTest::newRow("fence on one line") << "```json{\"a\": 1}```"
                                           << "{\"a\": 1}";
        // A fence of four backquotes is removed like one of three.
        QTest::newRow("four backquotes") << "````json\n{}\n````"
                                         << "{}";
        // Leading blank lines, CRLF line ends and trailing spaces and newlines all go with the
        // fences.
        QTest::newRow("blank lines and CRLF") << "\r\n  ```json\r\n{\"a\": 1}\r\n```  \n\n"
                                              << "{\"a\": 1}";
        QTest::newRow("unfenced") << "  {\"a\": \"b\"}\n"
                                  << "{\"a\": \"b\"}";
        // Only the tag right after the opening fence is removed; "json" inside a value stays.
        QTest::newRow("json inside values stays") << "```json\n{\"w\": \"jsonic json JSON\"}\n```"
                                                  << "{\"w\": \"jsonic json JSON\"}";
        // Only the fences at the ends go; backquotes inside a string stay.
        QTest::newRow("backquotes inside values stay") << "```json\n{\"code\": \"```x```\"}\n```"
                                                       << "{\"code\": \"```x```\"}";
        // Prose is not cut out here; parse then refuses such text, as the rows further down show.
        QTest::newRow("prose around stays") << "Here: {\"a\": 1} Enjoy!"
                                            << "Here: {\"a\": 1} Enjoy!";
        // An opening fence without a closing one is still removed.
        QTest::newRow("opening fence only") << "```json\n{\"a\": 1}"
                                            << "{\"a\": 1}";
        QTest::newRow("fence alone") << "```"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
        // No-break, em and ideographic spaces count as blanks to strip.
        QTest::newRow("unicode blanks") << "\u00a0\u2003{}\u3000"
                                        << "{}";
        QTest::newRow("space before the tag") << "``` json\n{\"a\": 1}\n```"
                                              << "{\"a\": 1}";
        QTest::newRow("tab before the tag") << "```\tJSON\n{\"a\": 1}\n```"
                                            << "{\"a\": 1}";
        QTest::newRow("space, no tag") << "``` \n[1]\n```"
                                       << "[1]";
        // After a space only a json tag is dropped: a number there is content, so "``` 42" gives
        // "42".
        QTest::newRow("space before a number stays") << "``` 42\n```"
                                                     << "42";
        // A first line holding only json, in any case and with blanks around it, is a label and
        // goes.
        QTest::newRow("bare json label line") << "json\n{\"a\": 1}"
                                              << "{\"a\": 1}";
        QTest::newRow("bare label, CRLF and blanks") << "  JSON \r\n{\"a\": 1}\r\n"
                                                     << "{\"a\": 1}";
        QTest::newRow("label line inside a fence") << "```\njson\n{\"a\": 1}\n```"
                                                   << "{\"a\": 1}";
        QTest::newRow("label, jsonic value stays") << "json\n{\"w\": \"jsonic json\"}"
                                                   << "{\"w\": \"jsonic json\"}";
        // The label must be the whole line: "jsonic" on its own line, or json followed by text on
        // the same line, stays.
        QTest::newRow("a word beginning with json stays") << "jsonic\n{}"
                                                          << "jsonic\n{}";
        QTest::newRow("label with text on its line stays") << "json {\"a\": 1}"
                                                           << "json {\"a\": 1}";
    }

    void fences_go_and_the_text_inside_stays() {
        QFETCH(QString, answer);
        QFETCH(QString, cleaned);
        QCOMPARE(AnswerCleaner::strip_fences(answer), cleaned);
    }

    void parses_any_json_value_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("parsed"); // compact JSON
        // z stays before a after parsing, so parse keeps members in the order given rather than
        // sorting them.
        QTest::newRow("object keeps its member order")
            << "```json\n{\"z\": 1, \"a\": {\"y\": [true, null], \"b\": \"jsonic\"}}\n```"
            << R"({"z":1,"a":{"y":[true,null],"b":"jsonic"}})";
        QTest::newRow("array") << "```json\n[1, \"x\"]\n```"
                               << R"([1,"x"])";
        QTest::newRow("text") << "\"just text\""
                              << R"("just text")";
        QTest::newRow("number") << "```\n42\n```"
                                << "42";
        QTest::newRow("boolean") << "false"
                                 << "false";
        QTest::newRow("null") << "```json\nnull\n```"
                              << "null";
        // Non-ASCII characters are dumped as is, not as escapes.
        QTest::newRow("non-ASCII") << "{\"t\": \"é中\"}"
                                   << "{\"t\":\"é中\"}";
        // The tag goes after a space, while the word jsonic inside the value survives parsing.
        QTest::newRow("space before the tag, jsonic stays") << "``` json\n{\"w\": \"jsonic\"}\n```"
                                                            << R"({"w":"jsonic"})";
        QTest::newRow("bare label line, jsonic stays") << "json\n{\"w\": \"jsonic\"}"
                                                       << R"({"w":"jsonic"})";
    }

    void parses_any_json_value() {
        QFETCH(QString, answer);
        QFETCH(QString, parsed);
        QCOMPARE(QString::fromStdString(AnswerCleaner::parse(answer).dump()), parsed);
    }

    void invalid_json_is_a_parse_error_data() {
        QTest::addColumn<QString>("answer");
        // The whole cleaned text must be one value, so prose before or after the JSON is a parse
        // error.
        QTest::newRow("prose before") << "Sure! {\"a\": 1}";
        QTest::newRow("prose after") << "{\"a\": 1}\nHope this helps.";
        QTest::newRow("missing comma") << "{\"a\": 1 \"b\": 2}";
        QTest::newRow("trailing comma") << "{\"a\": 1,}";
        // A raw line feed is not allowed inside a JSON string.
        QTest::newRow("raw line feed in a text") << "{\"a\": \"x\ny\"}";
        // Stripping leaves nothing, and empty text is a parse error.
        QTest::newRow("empty") << "```json\n```";
        QTest::newRow("two values") << "{} {}";
    }

    void invalid_json_is_a_parse_error() {
        QFETCH(QString, answer);
        QVERIFY_THROWS_EXCEPTION(Json::parse_error, AnswerCleaner::parse(answer));
    }

    void nesting_beyond_64_levels_is_refused_data() {
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("refused");
        // 64 is the deepest accepted nesting and 65 the first refused; 100,000 shows the refusal
        // holds far past the limit.
        QTest::newRow("64 levels") << 64 << false;
        QTest::newRow("65 levels") << 65 << true;
        QTest::newRow("100,000 levels") << 100000 << true;
    }

    void nesting_beyond_64_levels_is_refused() {
        QFETCH(int, levels);
        QFETCH(bool, refused);
        // The accepted case expects dump to give back nested_json's own text, so that text is
        // already compact.
        const QString answer = QString::fromStdString("```json\n" + nested_json(levels) + "\n```");
        if (!refused) {
            QCOMPARE(AnswerCleaner::parse(answer).dump(), nested_json(levels));
            return;
        }
        // Caught by hand, not with QVERIFY_THROWS_EXCEPTION, so that the message can be compared
        // too.
        try {
            AnswerCleaner::parse(answer);
            QFAIL("a deep answer was parsed");
        } catch (const std::runtime_error& failure) {
            QCOMPARE(QString(failure.what()), QString("JSON nested deeper than 64 levels"));
        }
    }
};

QTEST_GUILESS_MAIN(TestAnswerCleaner)
#include "test_answer_cleaner.moc"
