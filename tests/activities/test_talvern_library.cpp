#include "TalvernLibrary.h"

#include <QFloat16>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

using namespace std::string_literals;

namespace {

// What the stand-in entry answers, and what it was asked.
struct Exchange {
    const char* result = nullptr;
    const char* error = nullptr;
    std::string message;
    bool default_endpoint = false;
    int texts_made = 0;
    int texts_freed = 0;
} exchange;

char* copy_of(const char* text) {
    if (!text)
        return nullptr;
    ++exchange.texts_made;
    return strdup(text);
}

char* stand_in_entry(const char* message, size_t message_length, const char* api_url,
                     char** error) {
    exchange.message.assign(message, message_length);
    exchange.default_endpoint = api_url == nullptr;
    *error = copy_of(exchange.error);
    return copy_of(exchange.result);
}

void stand_in_free(char* text) {
    ++exchange.texts_freed;
    std::free(text);
}

} // namespace

class TestTalvernLibrary : public QObject {
    Q_OBJECT

private slots:
    void init() {
        exchange = {};
        TalvernLibrary::use_entry_for_tests(stand_in_entry, stand_in_free);
    }
    void cleanup() { TalvernLibrary::use_entry_for_tests(nullptr, nullptr); }

    void replies_become_json_data() {
        QTest::addColumn<QString>("result");
        QTest::addColumn<Json>("expected");
        const Json generated = R"({"words": []})"; // a text that itself looks like JSON
        QTest::newRow("generated text") << QString::fromStdString(generated.dump()) << generated;
        QTest::newRow("failure record") << R"({"success":false,"error":"HTTP Error 500"})"
                                        << Json{{"success", false}, {"error", "HTTP Error 500"}};
        QTest::newRow("no value") << "null" << Json();
    }
    void replies_become_json() {
        QFETCH(QString, result);
        QFETCH(Json, expected);
        const std::string text = result.toStdString();
        exchange.result = text.c_str();
        const Json reply = TalvernLibrary::quick_gemini_request("Leçon: the water cycle");
        QCOMPARE(reply.dump(), expected.dump());
        QCOMPARE(exchange.message, std::string("Leçon: the water cycle"));
        QVERIFY(exchange.default_endpoint);
        QCOMPARE(exchange.texts_freed, exchange.texts_made);
    }

    // A UTF-16 lesson read as UTF-8 holds NULs; what follows them must cross as well.
    void a_nul_inside_the_prompt_crosses_with_the_rest() {
        exchange.result = R"("ok")";
        const std::string prompt = "Lesson: W\0a\0t\0e\0r\0\nReturn JSON only."s;
        QCOMPARE(TalvernLibrary::quick_gemini_request(
                     QString::fromUtf8(prompt.data(), qsizetype(prompt.size()))),
                 Json("ok"));
        QCOMPARE(exchange.message, prompt);
    }

    void failures_throw_with_their_message_data() {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("expected_start");
        QTest::newRow("entry failed") << QString() << "Proxy reply is empty"
                                      << "Proxy reply is empty";
        QTest::newRow("failed without a message")
            << QString() << QString() << "quick_gemini_request failed";
        QTest::newRow("malformed reply")
            << "{not json" << QString() << "[json.exception.parse_error";
    }
    void failures_throw_with_their_message() {
        QFETCH(QString, result);
        QFETCH(QString, error);
        QFETCH(QString, expected_start);
        const std::string result_text = result.toStdString();
        const std::string error_text = error.toStdString();
        exchange.result = result.isNull() ? nullptr : result_text.c_str();
        exchange.error = error.isNull() ? nullptr : error_text.c_str();
        try {
            TalvernLibrary::quick_gemini_request("prompt");
            QFAIL("no exception");
        } catch (const std::exception& failure) {
            QVERIFY2(QString(failure.what()).startsWith(expected_start), failure.what());
        }
        QCOMPARE(exchange.texts_freed, exchange.texts_made);
    }
};

QTEST_GUILESS_MAIN(TestTalvernLibrary)
#include "test_talvern_library.moc"
