/*
 * Tests get_api_response, which takes a text, a Json value or a QObject whose properties form a
 * structured reply, and returns an ApiResponse while printing a note on what it found, captured
 * here by CapturedOutput. Text passes unchanged with no note. Any other Json value gives the
 * marker {"process":"error"} and the no-structure note. For objects the rows fix the order of
 * probes: choices[0].message.content, then the first candidate's parts' text or its own text, then
 * the members text, content, message and output, skipping false ones and converting the member
 * found to text. A chain with a member of the wrong kind throws runtime_error.
 */
#include "ApiResponse.h"
#include "CapturedOutput.h"

#include <QTest>

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <utility>

// Registered so that ApiResponse can be a column of test data.
Q_DECLARE_METATYPE(ApiResponse)

namespace {

using Members = std::initializer_list<std::pair<const char*, QVariant>>;

// Every reply with no readable structure yields this object.
const ApiResponse marker = Json{{"process", "error"}};
const QString no_structure = "No valid response structure detected";

} // namespace

class TestApiResponse : public QObject {
    Q_OBJECT

    // Owns every structured reply that the tables build.
    QObject replies_;

    // A structured reply: an object whose properties are the given members.
    QVariant object(Members members) {
        // Parented to replies_, so the reply outlives the data function and is still valid when
        // the test function fetches it.
        auto* reply = new QObject(&replies_);
        for (const auto& [name, value] : members)
            reply->setProperty(name, value);
        return QVariant::fromValue(reply);
    }
    QVariant list(QVariantList items) { return items; }

private slots:
    void texts_pass_unchanged_without_a_note_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << "abc";
        QTest::newRow("empty text") << "";
    }
    void texts_pass_unchanged_without_a_note() {
        QFETCH(QString, text);
        CapturedOutput output;
        QCOMPARE(get_api_response(text), ApiResponse(text));
        // The same text given as Json gives the same response as a QString does.
        QCOMPARE(get_api_response(Json(text.toStdString())), ApiResponse(text));
        QVERIFY(output.lines().isEmpty());
    }

    void json_values_other_than_text_are_unreadable_data() {
        QTest::addColumn<Json>("reply");
        QTest::newRow("failure record") << Json{{"success", false}, {"error", "HTTP Error 500"}};
        QTest::newRow("no value") << Json();
        QTest::newRow("number") << Json(3);
        QTest::newRow("list") << Json::array({"a"});
        // Members of a Json object are not probed: only QObject replies are.
        QTest::newRow("key text is no member") << Json{{"text", "abc"}};
        QTest::newRow("key choices is no member")
            << Json{{"choices", Json::array({{{"message", {{"content", "x"}}}}})}};
    }
    void json_values_other_than_text_are_unreadable() {
        QFETCH(Json, reply);
        CapturedOutput output;
        QCOMPARE(get_api_response(reply), marker);
        QCOMPARE(output.lines(), QStringList{no_structure});
    }

    void structured_replies_are_probed_in_order_data() {
        QTest::addColumn<QVariant>("reply");
        QTest::addColumn<ApiResponse>("expected");
        QTest::addColumn<QStringList>("printed");
        const QString chat = "Response from DeepSeek/OpenAI-compatible API";
        const QString attribute = "Response found in attribute: ";
        // One choice whose message's content is "c", shared by two rows.
        const QVariant chat_choices = list({object({{"message", object({{"content", "c"}})}})});

        // choices wins over a text member of the same reply.
        QTest::newRow("chat completion") << object({{"choices", chat_choices}, {"text", "t"}})
                                         << ApiResponse(QString("c")) << QStringList{chat};
        // The content is returned as the value it is, 5 as a number, unlike a top-level member,
        // which becomes text (42 gives "42").
        QTest::newRow("chat content is not converted")
            << object({{"choices", list({object({{"message", object({{"content", 5}})}})})}})
            << ApiResponse(Json(5)) << QStringList{chat};
        // An empty content is still taken, whereas an empty top-level text is skipped.
        QTest::newRow("chat content need not be true")
            << object({{"choices", list({object({{"message", object({{"content", ""}})}})})}})
            << ApiResponse(QString()) << QStringList{chat};
        // Property order does not matter: choices is probed before candidates.
        QTest::newRow("chat before candidates")
            << object({{"candidates", list({object({{"text", "g"}})})}, {"choices", chat_choices}})
            << ApiResponse(QString("c")) << QStringList{chat};
        // An empty choices list falls through to the members.
        QTest::newRow("empty choices fall through to text")
            << object({{"choices", QVariantList()}, {"text", "abc"}}) << ApiResponse(QString("abc"))
            << QStringList{attribute + "text"};
        QTest::newRow("choice without message falls through")
            << object({{"choices", list({object({})})}, {"content", "x"}})
            << ApiResponse(QString("x")) << QStringList{attribute + "content"};
        QTest::newRow("candidate parts")
            << object({{"candidates",
                        list({object(
                            {{"content", object({{"parts", list({object({{"text", "p"}})})}})},
                             {"text", "t"}})})}})
            << ApiResponse(QString("p")) << QStringList{"Response from Gemini 1.0"};
        // With empty parts the candidate's own text is used, under a different note.
        QTest::newRow("candidate text when parts are empty")
            << object(
                   {{"candidates", list({object({{"content", object({{"parts", QVariantList()}})},
                                                 {"text", "t"}})})}})
            << ApiResponse(QString("t")) << QStringList{"Response from Gemini"};
        QTest::newRow("bare candidate falls through to output")
            << object({{"candidates", list({object({})})}, {"output", "o"}})
            << ApiResponse(QString("o")) << QStringList{attribute + "output"};
        // A candidate with nothing in it and no member left ends as the marker.
        QTest::newRow("bare candidate and no member")
            << object({{"candidates", list({object({})})}}) << marker << QStringList{no_structure};
        // The empty text and the null content are false, so both are skipped and message is used
        // ahead of output.
        QTest::newRow("false members are skipped")
            << object({{"text", ""},
                       {"content", QVariant::fromValue(nullptr)},
                       {"message", "m"},
                       {"output", "o"}})
            << ApiResponse(QString("m")) << QStringList{attribute + "message"};
        QTest::newRow("member converted to text")
            << object({{"output", 42}}) << ApiResponse(QString("42"))
            << QStringList{attribute + "output"};
        QTest::newRow("no member")
            << object({{"answer", "a"}}) << marker << QStringList{no_structure};
    }
    void structured_replies_are_probed_in_order() {
        QFETCH(QVariant, reply);
        QFETCH(ApiResponse, expected);
        QFETCH(QStringList, printed);
        CapturedOutput output;
        QCOMPARE(get_api_response(*reply.value<QObject*>()), expected);
        QCOMPARE(output.lines(), printed);
    }

    void unreadable_member_chains_throw_data() {
        QTest::addColumn<QVariant>("reply");
        // choices exists but is no list: it throws instead of falling through, unlike an empty
        // list.
        QTest::newRow("choices not indexable") << object({{"choices", 7}});
        QTest::newRow("candidates not indexable") << object({{"candidates", true}});
        // A part missing its text member throws as well.
        QTest::newRow("part without text")
            << object({{"candidates",
                        list({object({{"content", object({{"parts", list({object({})})}})}})})}});
    }
    void unreadable_member_chains_throw() {
        QFETCH(QVariant, reply);
        CapturedOutput output;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, get_api_response(*reply.value<QObject*>()));
    }
};

QTEST_GUILESS_MAIN(TestApiResponse)
#include "test_api_response.moc"
