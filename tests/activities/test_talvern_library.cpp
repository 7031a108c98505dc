#include "TalvernLibrary.h"

#include <QFloat16>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

using namespace std::string_literals;

namespace {

// What the stand-in entry answers, and what it was asked.
struct Exchange {
    // Consumed by move on the first call, so each test sets it again.
    std::optional<Json> result; // handed over when there is one, else the call fails
    // Null means the entry reports no error text.
    const char* error = nullptr;
    std::string message;
    // True when the entry was given no URL, meaning the library's default endpoint.
    bool default_endpoint = false;
    // Together with texts_freed this shows each error text the entry makes is freed exactly once.
    int texts_made = 0;
    int texts_freed = 0;
} exchange;

char* copy_of(const char* text) {
    // No text is made for a null error, so it is not counted.
    if (!text)
        return nullptr;
    ++exchange.texts_made;
    // strdup allocates with malloc, matching std::free in stand_in_free.
    return strdup(text);
}

bool stand_in_entry(const char* message, size_t message_length, const char* api_url, Json* reply,
                    char** error) {
    exchange.message.assign(message, message_length);
    exchange.default_endpoint = api_url == nullptr;
    *error = copy_of(exchange.error);
    if (!exchange.result)
        return false;
    *reply = std::move(*exchange.result);
    return true;
}

void stand_in_free(char* text) {
    ++exchange.texts_freed;
    std::free(text);
}

// Where a text's or an object's contents lie; nowhere for other values.
const void* storage_of(const Json& value) {
    // A long string's buffer and an object's map keep their address when the Json is moved, so
    // equal addresses prove a move and not a copy or reparse; other values give null on both
    // sides.
    if (value.is_string())
        return value.get_ref<const std::string&>().data();
    if (value.is_object())
        return &value.get_ref<const Json::object_t&>();
    return nullptr;
}

} // namespace

class TestTalvernLibrary : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Reset before each test so counts and results never carry over.
        exchange = {};
        TalvernLibrary::use_entry_for_tests(stand_in_entry, stand_in_free);
    }
    // Passing nulls puts back the library's own entry.
    void cleanup() { TalvernLibrary::use_entry_for_tests(nullptr, nullptr); }

    // The value talvern decoded is handed on as it is, its contents where talvern put them: the
    // answer is never written out and read again.
    void replies_cross_as_talvern_decoded_them_data() {
        QTest::addColumn<Json>("reply");
        // The value is a plain string that only looks like JSON; it must arrive as that text, not
        // parsed.
        QTest::newRow("generated text")
            << Json(R"({"words": [], "note": "text that looks like JSON"})");
        QTest::newRow("failure record") << Json{{"success", false}, {"error", "HTTP Error 500"}};
        QTest::newRow("no value") << Json();
    }
    void replies_cross_as_talvern_decoded_them() {
        QFETCH(Json, reply);
        exchange.result = reply;
        const void* storage = storage_of(*exchange.result);
        const Json received = TalvernLibrary::quick_gemini_request("Leçon: the water cycle");
        QCOMPARE(received.dump(), reply.dump());
        // Same storage means the reply crossed by move, with no copy and no reparse.
        QCOMPARE(storage_of(received), storage);
        QCOMPARE(exchange.message, std::string("Leçon: the water cycle"));
        QVERIFY(exchange.default_endpoint);
        QCOMPARE(exchange.texts_freed, exchange.texts_made);
    }

    // A UTF-16 lesson read as UTF-8 holds NULs; what follows them must cross as well.
    void a_nul_inside_the_prompt_crosses_with_the_rest() {
        exchange.result = "ok";
        // The s suffix keeps the embedded NULs; a plain literal would end at the first one.
        const std::string prompt = "Lesson: W\0a\0t\0e\0r\0\nReturn JSON only."s;
        // The explicit length carries the NULs into the QString as well.
        QCOMPARE(TalvernLibrary::quick_gemini_request(
                     QString::fromUtf8(prompt.data(), qsizetype(prompt.size()))),
                 Json("ok"));
        QCOMPARE(exchange.message, prompt);
    }

    void failures_throw_with_their_message_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("expected");
        QTest::newRow("entry failed") << "Proxy reply is empty"
                                      << "Proxy reply is empty";
        // A null error text must give the library's fallback message.
        QTest::newRow("failed without a message") << QString() << "quick_gemini_request failed";
    }
    void failures_throw_with_their_message() {
        QFETCH(QString, error);
        QFETCH(QString, expected);
        const std::string error_text = error.toStdString();
        // error_text lives until the test ends, so the pointer stays valid through the call.
        exchange.error = error.isNull() ? nullptr : error_text.c_str();
        try {
            TalvernLibrary::quick_gemini_request("prompt");
            QFAIL("no exception");
        } catch (const std::exception& failure) {
            QCOMPARE(QString(failure.what()), expected);
        }
        QCOMPARE(exchange.texts_freed, exchange.texts_made);
    }
};

// No widgets are used, so a GUI-less application suffices.
QTEST_GUILESS_MAIN(TestTalvernLibrary)
#include "test_talvern_library.moc"
