/*
 * Tests the nine QuestionGenerator operations with the talvern library entry replaced by a stub.
 * stub_request counts calls, records the message, and then either fails with an error text or
 * parses the shared proxy.reply as the answer. The tests check several cases. An undecodable
 * answer gives each operation's empty form, in fixed key order, and logs one "JSON decode failed"
 * line. A failure object or null reply gives an error marker. They also check which answer shapes
 * are decoded, that the sent message equals build_prompt's output, and that a bad configuration
 * throws before anything is sent.
 */
#include "CapturedOutput.h"
#include "NestedJson.h"
#include "QuestionGenerator.h"
#include "TalvernLibrary.h"

#include <QTest>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace {

// What the stub talvern entry answers: the JSON text of the reply value, or a failure.
struct StubProxy {
    // JSON text that each call parses into the reply value.
    std::string reply;
    bool fails = false;
    int calls = 0;
    QString last_message;
};
// A global, because the stub is a plain function pointer and cannot capture; init() resets it
// before every test row.
StubProxy proxy;

// The message comes with an explicit length, so it is read with fromUtf8(message, length) rather
// than relying on a terminator; the third argument is unused.
bool stub_request(const char* message, size_t message_length, const char*, Json* reply,
                  char** error) {
    ++proxy.calls;
    proxy.last_message = QString::fromUtf8(message, qsizetype(message_length));
    if (proxy.fails) {
        *error = strdup("proxy answered null");
        return false;
    }
    *error = nullptr;
    *reply = Json::parse(proxy.reply);
    return true;
}

void stub_free(char* text) {
    std::free(text);
}

void answer_with_text(const std::string& text) {
    // Stores the text as a JSON string literal, so the reply value is a string, e.g. "{}" becomes
    // "\"{}\"", as a model's text answer would be.
    proxy.reply = Json(text).dump();
}

const QString lesson = "The sun is a star.\nThe moon orbits the earth.";

// The nine operations, called with ordinary arguments.
const std::map<QString, std::function<Json()>> operations = {
    {"crossword",
     [] { return QuestionGenerator::generate_crossword_questions(lesson, "", 5, "English", "k"); }},
    {"dialog_cards",
     [] {
         return QuestionGenerator::generate_dialog_card_questions(lesson, "", 5, "English", "");
     }},
    {"true_false",
     [] { return QuestionGenerator::generate_true_false_questions(lesson, "", 5, "English", ""); }},
    {"drag_words",
     [] {
         return QuestionGenerator::generate_drag_words_questions(lesson, "", 5, 2, "English", "");
     }},
    {"fill_blanks",
     [] {
         return QuestionGenerator::generate_fill_blanks_questions(lesson, "", 5, "English", "");
     }},
    {"find_words",
     [] { return QuestionGenerator::generate_find_words_questions(lesson, "", 5, "English", ""); }},
    {"single_choice_set",
     [] {
         return QuestionGenerator::generate_single_choice_questions(lesson, "", 5, "English", "");
     }},
    {"multiple_choice",
     [] {
         return QuestionGenerator::generate_multiple_choice_questions_with_config(
             lesson, "", Json::parse(R"([{"question_number": 1, "num_choices": 4}])"), "English",
             "");
     }},
    {"mark_words",
     [] { return QuestionGenerator::generate_mark_words_content(lesson, "", 5, "English", ""); }},
};

} // namespace

class TestQuestionGenerator : public QObject {
    Q_OBJECT

private slots:
    // The stub is installed once for the whole test case and removed at the end by passing nulls.
    void initTestCase() { TalvernLibrary::use_entry_for_tests(stub_request, stub_free); }
    void cleanupTestCase() { TalvernLibrary::use_entry_for_tests(nullptr, nullptr); }
    void init() { proxy = StubProxy(); }

    void empty_forms_keep_their_key_order_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("empty_form");
        QTest::newRow("crossword") << "crossword"
                                   << R"({"task_description":"","words":[]})";
        QTest::newRow("dialog cards") << "dialog_cards"
                                      << R"({"title":"","task_description":"","cards":[]})";
        QTest::newRow("true/false") << "true_false"
                                    << R"({"task_description":"","questions":[]})";
        QTest::newRow("drag words")
            << "drag_words"
            << R"({"task_description":"","text_field":"","words":[],"distractors":[]})";
        QTest::newRow("fill blanks") << "fill_blanks"
                                     << R"({"task_description":"","text_with_blanks":""})";
        QTest::newRow("find words")
            << "find_words"
            << R"({"task_description":"","word_list":"","word_list_header":"","fill_pool":""})";
        QTest::newRow("single choice") << "single_choice_set"
                                       << R"({"task_description":"","questions":[]})";
        QTest::newRow("multiple choice") << "multiple_choice"
                                         << R"({"task_description":"","questions":[]})";
        QTest::newRow("mark words") << "mark_words"
                                    << R"({"task_description":"","text_field":""})";
    }

    void empty_forms_keep_their_key_order() {
        QFETCH(QString, operation);
        QFETCH(QString, empty_form);
        answer_with_text("I cannot help with that.");
        CapturedOutput output;
        // Comparing dump() text rather than Json values also checks the order of the empty form's
        // keys.
        QCOMPARE(QString::fromStdString(operations.at(operation)().dump()), empty_form);
        // Exactly one log line, the decode failure, and a single proxy call with no retry.
        QCOMPARE(output.lines().size(), 1);
        QVERIFY(output.lines()[0].startsWith("JSON decode failed: "));
        QCOMPARE(proxy.calls, 1);
    }

    void every_operation_gives_the_error_marker_when_the_proxy_fails_data() {
        QTest::addColumn<QString>("operation");
        for (const auto& [name, call] : operations)
            QTest::newRow(name.toUtf8().constData()) << name;
    }

    void every_operation_gives_the_error_marker_when_the_proxy_fails() {
        QFETCH(QString, operation);
        // Here the reply value itself is the failure object or JSON null, not a text. Every
        // operation then gives the same marker with a words list, whatever its own empty form is.
        for (const char* failure : {R"({"success":false,"error":"Connection refused"})", "null"}) {
            proxy.reply = failure;
            QCOMPARE(QString::fromStdString(operations.at(operation)().dump()),
                     QString(R"({"task_description":"error","words":[]})"));
        }
    }

    void answers_by_kind_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("decode_failed");
        const QString empty = R"({"task_description":"","words":[]})";
        QTest::newRow("fenced object, member order kept, jsonic stays")
            << "```json\n{\"words\": [], \"extra\": \"jsonic\", \"task_description\": \"t\"}\n```"
            << R"({"words":[],"extra":"jsonic","task_description":"t"})" << false;
        QTest::newRow("tagged JSON") << "```JSON\n{\"a\": 1}\n```"
                                     << R"({"a":1})" << false;
        QTest::newRow("unfenced") << "{\"a\": 1}"
                                  << R"({"a":1})" << false;
        QTest::newRow("space before the tag") << "``` json\n{\"w\": \"jsonic\"}\n```"
                                              << R"({"w":"jsonic"})" << false;
        QTest::newRow("bare json label line") << "json\n{\"w\": \"jsonic\"}"
                                              << R"({"w":"jsonic"})" << false;
        // A fenced null decodes to null and is returned as is, without falling back to the empty
        // form.
        QTest::newRow("null") << "```json\nnull\n```"
                              << "null" << false;
        // Only a whole answer that is an object or null is accepted; surrounding prose, top-level
        // arrays, strings, numbers, booleans and empty text give the crossword empty form and a
        // log line.
        QTest::newRow("prose around") << "Here it is: {\"a\": 1}" << empty << true;
        QTest::newRow("array") << "[{\"a\": 1}]" << empty << true;
        QTest::newRow("text") << "\"words\"" << empty << true;
        QTest::newRow("number") << "3" << empty << true;
        QTest::newRow("boolean") << "true" << empty << true;
        QTest::newRow("empty") << "" << empty << true;
        const QString deepest = QString::fromStdString(nested_json(64));
        // 64 nested levels are the deepest accepted; 65 fail like any undecodable answer, and so
        // do 100,000, without the nesting exhausting the stack.
        QTest::newRow("nested 64 levels") << deepest << deepest << false;
        QTest::newRow("nested 65 levels")
            << QString::fromStdString(nested_json(65)) << empty << true;
        QTest::newRow("nested 100,000 levels")
            << QString::fromStdString(nested_json(100000)) << empty << true;
    }

    void answers_by_kind() {
        QFETCH(QString, answer);
        QFETCH(QString, result);
        QFETCH(bool, decode_failed);
        answer_with_text(answer.toStdString());
        CapturedOutput output;
        QCOMPARE(QString::fromStdString(operations.at("crossword")().dump()), result);
        // A successful decode logs nothing.
        QCOMPARE(output.lines().size(), decode_failed ? 1 : 0);
        if (decode_failed)
            QVERIFY(output.lines()[0].startsWith("JSON decode failed: "));
    }

    void sends_the_filled_prompt_once() {
        answer_with_text("{}");
        QuestionGenerator::generate_drag_words_questions(lesson, "Be brief.", 7, 3, "Polish",
                                                         "https://ignored.example");
        QCOMPARE(proxy.calls, 1);
        QCOMPARE(proxy.last_message,
                 QuestionGenerator::build_prompt("drag_words", {{"lesson_text", lesson},
                                                                {"instructions", "Be brief."},
                                                                {"num_words", "7"},
                                                                {"num_distractors", "3"},
                                                                {"language", "Polish"}}));
    }

    void multiple_choice_prompt_holds_the_requirements_and_count() {
        answer_with_text("{}");
        QuestionGenerator::generate_multiple_choice_questions_with_config(
            lesson, "", Json::parse(R"([{"question_number": 1, "num_choices": 4},
                                        {"question_number": 2, "num_choices": 3}])"),
            "French", "");
        QVERIFY(
            proxy.last_message.contains("create 2 multiple choice questions in French language"));
        QVERIFY(proxy.last_message.contains(
            "\n        Question 1: exactly 4 choices\nQuestion 2: exactly 3 choices\n"));

        // An empty list gives a count of 0 and an empty requirement line, leaving four indent-only
        // lines before IMPORTANT.
        QuestionGenerator::generate_multiple_choice_questions_with_config(lesson, "", Json::array(),
                                                                          "French", "");
        QVERIFY(proxy.last_message.contains("create 0 multiple choice questions"));
        QVERIFY(proxy.last_message.contains(":\n        \n        \n        \n        IMPORTANT"));
    }

    void failures_are_raised() {
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            QuestionGenerator::generate_multiple_choice_questions_with_config(
                lesson, "", Json::parse(R"([{"question_number": 1}])"), "English", ""));
        // The configuration is validated before any request is made.
        QCOMPARE(proxy.calls, 0); // nothing is sent for a bad configuration

        // A stub failure, unlike the failure reply values above, is raised as runtime_error after
        // the one call.
        proxy.fails = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, operations.at("true_false")());
        QCOMPARE(proxy.calls, 1);
    }
};

QTEST_GUILESS_MAIN(TestQuestionGenerator)
#include "test_question_generator.moc"
