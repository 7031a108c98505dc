#include "HostileJson.h"
#include "HttpsExchange.h"
#include "JsonKindError.h"
#include "LibraryCopy.h"
#include "NestedJson.h"
#include "QuickRequestEntry.h"
#include "SyncRequest.h"
#include "TestHttpsServer.h"
#include "TestPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include <dlfcn.h>

using namespace std::string_literals;

namespace {

const QString proxy_path = QStringLiteral("/api/gemini-proxy");

// Calls the C entry point as the activities library does; returns the reply value's JSON text,
// or the error text prefixed with "error: ". A null message is passed as a null pointer.
QString call_entry(const QByteArray& message, const QByteArray& url) {
    Json reply = "untouched";
    char* error = nullptr;
    const bool replied = talvern_quick_gemini_request(
        message.isNull() ? nullptr : message.constData(), size_t(message.size()),
        url.isNull() ? nullptr : url.constData(), &reply, &error);
    if (replied == (error != nullptr))
        return "both a reply and an error, or neither";
    if (!replied && reply != "untouched")
        return "a reply written on failure";
    const QString text =
        replied ? QString::fromStdString(reply.dump()) : "error: " + QString::fromUtf8(error);
    talvern_free_text(error);
    return text;
}

} // namespace

class TestQuickGeminiRequest : public QObject {
    Q_OBJECT

private slots:
    void default_endpoint_is_the_build_setting() {
        QCOMPARE(DEFAULT_PROXY_URL, QStringLiteral(QUORVANE_PROXY_URL));
        const QUrl url(DEFAULT_PROXY_URL);
        QCOMPARE(url.scheme(), QString("https"));
        QCOMPARE(url.path(), proxy_path);
    }

    void reply_gives_the_text_or_the_whole_record() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        TestHttpsServer server;
        server.set_reply({status, body.toStdString()});
        const Json result = quick_gemini_request("Hello", server.url(proxy_path));
        QCOMPARE(QByteArray::fromStdString(result.dump()), expected);
    }
    void reply_gives_the_text_or_the_whole_record_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray failed = R"({"timestamp":"t","success":false,"error":"quota"})";
        QTest::newRow("success gives the text")
            << 200 << QByteArray(R"({"success":true,"response":"Generated","error":null})")
            << QByteArray(R"("Generated")");
        QTest::newRow("success without response gives null")
            << 200 << QByteArray(R"({"success":true})") << QByteArray("null");
        QTest::newRow("true success of another kind")
            << 200 << QByteArray(R"({"success":"yes","response":"Generated"})")
            << QByteArray(R"("Generated")");
        QTest::newRow("proxy failure gives the whole reply") << 200 << failed << failed;
        QTest::newRow("missing success")
            << 200 << QByteArray(R"({"response":"x"})") << QByteArray(R"({"response":"x"})");
        QTest::newRow("success 0") << 200 << QByteArray(R"({"success":0,"response":"x"})")
                                   << QByteArray(R"({"success":0,"response":"x"})");
        QTest::newRow("HTTP failure gives the failure record")
            << 500 << QByteArray("down")
            << QByteArray(R"({"success":false,"error":"HTTP Error 500: down"})");
    }

    void blank_endpoint_is_refused_without_sending() {
        const Json result = quick_gemini_request("Hello", " ");
        QCOMPARE(QString::fromStdString(result.dump()),
                 QString(R"({"success":false,"error":"API URL cannot be empty"})"));
    }

    void null_reply_throws() {
        TestHttpsServer server;
        server.set_reply({200, "null"});
        QVERIFY_THROWS_EXCEPTION(JsonKindError,
                                 quick_gemini_request("Hello", server.url(proxy_path)));
    }

    void entry_point_returns_json_text_or_error() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        TestHttpsServer server;
        server.set_reply({200, body.toStdString()});
        QCOMPARE(call_entry("Grüße", server.url(proxy_path).toUtf8()), expected);
        QCOMPARE(QString::fromStdString(Json::parse(server.requests().at(0).body).dump()),
                 QString(R"({"message":"Grüße"})"));
    }
    void entry_point_returns_json_text_or_error_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("generated text")
            << QByteArray(R"({"success":true,"response":"Fertig ✓"})") << R"("Fertig ✓")";
        QTest::newRow("failure record") << QByteArray(R"({"success":false,"error":"quota"})")
                                        << R"({"success":false,"error":"quota"})";
        QTest::newRow("null reply")
            << QByteArray("null") << "error: The AI proxy's reply must be a JSON object, not null";
        QTest::newRow("reply nested too deep")
            << QByteArray::fromStdString(R"({"success":true,"response":)" +
                                         nested_arrays(hostile_depth) + "}")
            << R"({"success":false,"error":"Request failed: JSON nested deeper than 64 levels"})";
        QTest::newRow("reply of too many values")
            << QByteArray::fromStdString(R"({"success":true,"response":)" +
                                         hostile_json::empty_questions(100'000) + "}")
            << R"({"success":false,"error":"Request failed: JSON holding more than 20000 values"})";
    }

    void entry_point_refuses_a_null_message() {
        QVERIFY(call_entry(QByteArray(), QByteArray()).startsWith("error: "));
    }

    // Without a place for the reply the call fails with its reason, before anything is sent.
    void entry_point_refuses_a_null_place_for_the_reply() {
        char* error = nullptr;
        QVERIFY(!talvern_quick_gemini_request("Hello", 5, nullptr, nullptr, &error));
        QCOMPARE(QString::fromUtf8(error), QString("The reply must have a place, not null"));
        talvern_free_text(error);
    }

    // A UTF-16 lesson read as UTF-8 is full of NULs; the format instructions after them must
    // still reach the proxy.
    void entry_point_sends_the_whole_message_past_a_nul() {
        TestHttpsServer server;
        server.set_reply({200, R"({"success":true,"response":"ok"})"});
        const QByteArray message =
            QByteArray::fromStdString("L\0e\0s\0s\0o\0n\0\nAnswer only with JSON."s);
        QCOMPARE(call_entry(message, server.url(proxy_path).toUtf8()), QString(R"("ok")"));
        const Json body = Json::parse(server.requests().at(0).body);
        QCOMPARE(QByteArray::fromStdString(body["message"].get<std::string>()), message);
    }

    // A caller that names no time-out gets thirty seconds for connecting and for each wait. A
    // copy of the library, beside the scripted program in the https request program's place,
    // makes the request, and the program answers with the time-out it was given. The copy binds
    // its own symbols first, not those of the library this test is linked with, and stays
    // loaded, as Qt may hold its types.
    void the_usual_time_out_is_thirty_seconds() {
        if (!library_copy::loads)
            QSKIP(library_copy::not_loaded);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QFile::copy(QString(test_paths::output_dir) + "/quorvane-scripted-request-program",
                            folder.filePath(HttpsExchange::program_file_name)));
        QString why_not;
        void* library =
            library_copy::load(folder.path(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND, why_not);
        QVERIFY2(library, qPrintable(why_not));
        const auto request = reinterpret_cast<QuickGeminiRequestEntry>(
            ::dlsym(library, quick_gemini_request_symbol));
        const auto free_text =
            reinterpret_cast<TalvernFreeTextEntry>(::dlsym(library, talvern_free_text_symbol));
        QVERIFY(request && free_text);
        Json reply;
        char* error = nullptr;
        const bool replied = request("Hello", 5, "https://127.0.0.1/time-out", &reply, &error);
        const QString failure = QString::fromUtf8(error);
        free_text(error);
        QVERIFY2(replied, qPrintable(failure));
        QCOMPARE(QString::fromStdString(reply.dump()), QString("30"));
    }

    // Freeing a null text, as a caller does with the error of a call that succeeded, leaves the
    // entry point working.
    void entry_point_frees_null() {
        talvern_free_text(nullptr);
        TestHttpsServer server;
        server.set_reply({200, R"({"success":true,"response":"ok"})"});
        QCOMPARE(call_entry("Hello", server.url(proxy_path).toUtf8()), QString(R"("ok")"));
    }
};

QTEST_GUILESS_MAIN(TestQuickGeminiRequest)
#include "test_quick_gemini_request.moc"
