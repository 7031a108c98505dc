/*
 * Checks GeminiResponseParser against small JSON replies: format_response must turn each reply
 * into the text the user sees, and extract_response_text and extract_error must pull out the one
 * text a reply's success decides. Each data function feeds rows of a raw reply and its expected
 * outcome to the slot of the same name, which parses the reply and compares.
 * wrong_kinds_are_refused checks that replies or fields of the wrong JSON kind throw JsonKindError
 * rather than giving a text.
 */
#include "GeminiResponseParser.h"
#include "JsonKindError.h"

#include <QTest>

// Lets the optional texts travel as columns of extract_texts_data; an empty optional means the
// parser is expected to give no text.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The openings the parser puts before a success, a date and an error; only the success line ends
// in a line feed, so its answer follows on a line of its own.
const QString success_line = QString::fromUtf8("\xE2\x9C\x85 Success!\n");
const QString date_opening = QString::fromUtf8("\xF0\x9F\x93\x85 ");
const QString error_opening = QString::fromUtf8("\xE2\x9D\x8C Error: ");

// Parses from a C string, for the checks that expect a throw and need no row.
Json parsed(const char* text) {
    return Json::parse(text);
}

} // namespace

class TestGeminiResponseParser : public QObject {
    Q_OBJECT

private slots:
    void format_response() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        QCOMPARE(GeminiResponseParser::format_response(Json::parse(reply.toStdString())), expected);
    }
    void format_response_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("success without timestamp")
            << QByteArray(R"({"success":true,"response":"Hi"})") << success_line + "Hi";
        // A timestamp adds a date line and a blank line between the success line and the answer.
        QTest::newRow("success with timestamp")
            << QByteArray(R"({"success":true,"response":"Hi","timestamp":"2026-01-01T10:00:00Z"})")
            << success_line + date_opening + "2026-01-01T10:00:00Z\n\nHi";
        // An empty timestamp counts as absent, while a numeric one, such as 7, is printed as its
        // number.
        QTest::newRow("empty timestamp has no date line")
            << QByteArray(R"({"success":true,"response":"Hi","timestamp":""})")
            << success_line + "Hi";
        QTest::newRow("success without response")
            << QByteArray(R"({"success":true})") << success_line + "No response received";
        QTest::newRow("integer response")
            << QByteArray(R"({"success":true,"response":42})") << success_line + "42";
        QTest::newRow("numeric timestamp")
            << QByteArray(R"({"success":1,"response":"a","timestamp":7})")
            << success_line + date_opening + "7\n\na";
        QTest::newRow("failure") << QByteArray(R"({"success":false,"error":"quota"})")
                                 << error_opening + "quota";
        QTest::newRow("empty object")
            << QByteArray("{}") << error_opening + "Unknown error occurred";
        // Any kind of success counts by its truth: empty text and an empty array fail, while an
        // object and the number 1 succeed.
        QTest::newRow("empty text success is false")
            << QByteArray(R"({"success":"","response":"Hi","error":"no"})") << error_opening + "no";
        QTest::newRow("empty array success is false")
            << QByteArray(R"({"success":[],"response":"Hi","error":"no"})") << error_opening + "no";
        QTest::newRow("object success is true")
            << QByteArray(R"({"success":{"a":1},"response":"Hi"})") << success_line + "Hi";
        // An error that is not a string is shown as its JSON text, so [1,2] and null appear as
        // written.
        QTest::newRow("error of another kind")
            << QByteArray(R"({"success":false,"error":[1,2]})") << error_opening + "[1,2]";
        QTest::newRow("null error")
            << QByteArray(R"({"success":false,"error":null})") << error_opening + "null";
    }

    void extract_texts() {
        QFETCH(QByteArray, reply);
        QFETCH(std::optional<QString>, response_text);
        QFETCH(std::optional<QString>, error);
        const Json data = Json::parse(reply.toStdString());
        QCOMPARE(GeminiResponseParser::extract_response_text(data), response_text);
        QCOMPARE(GeminiResponseParser::extract_error(data), error);
    }
    void extract_texts_data() {
        using Text = std::optional<QString>;
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Text>("response_text");
        QTest::addColumn<Text>("error");
        // A success gives its response and no error even beside an error field; a failure gives
        // its error and no response, and a null response gives neither.
        QTest::newRow("success") << QByteArray(R"({"success":true,"response":"Hi","error":"x"})")
                                 << Text("Hi") << Text();
        QTest::newRow("success without response")
            << QByteArray(R"({"success":true})") << Text("No response received") << Text();
        QTest::newRow("null response")
            << QByteArray(R"({"success":true,"response":null})") << Text() << Text();
        QTest::newRow("failure") << QByteArray(
                                        R"({"success":false,"response":"Hi","error":"quota"})")
                                 << Text() << Text("quota");
        QTest::newRow("empty object")
            << QByteArray("{}") << Text() << Text("Unknown error occurred");
    }

    void wrong_kinds_are_refused() {
        // extract_response_text takes only a string, although format_response prints a numeric
        // response such as 42.
        QVERIFY_THROWS_EXCEPTION(JsonKindError, GeminiResponseParser::extract_response_text(
                                                    parsed(R"({"success":true,"response":42})")));
        QVERIFY_THROWS_EXCEPTION(JsonKindError, GeminiResponseParser::extract_error(
                                                    parsed(R"({"success":false,"error":{}})")));
        // A reply that is not an object is refused by all three functions.
        for (const char* not_object : {"[]", "null", R"("text")"}) {
            QVERIFY_THROWS_EXCEPTION(JsonKindError,
                                     GeminiResponseParser::format_response(parsed(not_object)));
            QVERIFY_THROWS_EXCEPTION(JsonKindError,
                                     GeminiResponseParser::extract_error(parsed(not_object)));
            QVERIFY_THROWS_EXCEPTION(
                JsonKindError, GeminiResponseParser::extract_response_text(parsed(not_object)));
        }
    }
};

QTEST_GUILESS_MAIN(TestGeminiResponseParser)
#include "test_gemini_response_parser.moc"
