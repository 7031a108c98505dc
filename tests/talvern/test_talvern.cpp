#include "ChildrenOfTest.h"
#include "GeminiWorker.h"
#include "JsonKindError.h"
#include "NestedJson.h"
#include "Talvern.h"
#include "TestHttpsServer.h"

#include <QElapsedTimer>
#include <QFloat16>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

const QString proxy_path = QStringLiteral("/api/gemini-proxy");
const std::string reply_body = R"({"success":true,"response":"Hi"})";

// Everything a client reports, in order, as "started", "response <json>", "error <text>" and
// "finished"; each signal must arrive on the client's own thread.
class SignalLog {
public:
    explicit SignalLog(Talvern& client)
        : client(client) {
        QObject::connect(&client, &Talvern::request_started, [this] { add("started"); });
        QObject::connect(&client, &Talvern::response_received, [this](const Json& reply) {
            add("response " + QString::fromStdString(reply.dump()));
        });
        QObject::connect(&client, &Talvern::error_occurred,
                         [this](const QString& error) { add("error " + error); });
        QObject::connect(&client, &Talvern::request_finished, [this] { add("finished"); });
    }

    const Talvern& client;
    QStringList events;
    bool on_wrong_thread = false;

private:
    void add(const QString& event) {
        on_wrong_thread |= QThread::currentThread() != qApp->thread();
        events << event;
    }
};

// Until count requests have finished; false as soon as the client's worker has ended without,
// as all a worker reports is posted before its thread ends. Each wait is beyond the worker's own
// deadline (90 s), so that the worker always ends first.
bool wait_for_finish(const SignalLog& log, int count = 1) {
    while (log.events.count("finished") < count) {
        if (!QTest::qWaitFor([&] { return !log.client.is_request_in_progress(); }, 120000))
            return false;
        // A request started from request_finished is running now.
        QCoreApplication::sendPostedEvents();
        if (!log.client.is_request_in_progress() && log.events.count("finished") < count)
            return false;
    }
    return true;
}

// Delivers every signal the client's worker sent: once its thread has ended, all of them have
// been posted, and nothing can come after them.
void deliver_all_sent(const Talvern& client) {
    QVERIFY(QTest::qWaitFor([&] { return !client.is_request_in_progress(); }, 120000));
    QCoreApplication::sendPostedEvents();
}

// A request to a server that holds its reply for a minute ends at the earliest when the worker's
// 30-second time-out has passed without data: what ends before half of that did not wait for
// the request, however busy the machine.
bool ends_before_the_time_out_is_half_over(const std::function<void()>& action) {
    QElapsedTimer timer;
    timer.start();
    action();
    if (timer.elapsed() < 15000)
        return true;
    qWarning("Took %lld ms", timer.elapsed());
    return false;
}

// Runs action, which must end a request whose reply server holds. Should action still run after
// 10 s, far beyond its need, the test ends the hold: an action that waits for the request then
// ends within seconds, and the reply it let begin tells (replies_begun()).
void ending_the_hold_after_a_while(TestHttpsServer& server, const std::function<void()>& action) {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread ender([&] {
        std::unique_lock lock(mutex);
        if (!ended.wait_for(lock, 10s, [&] { return done; }))
            server.end_delays();
    });
    action();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    ended.notify_all();
    ender.join();
}

// Runs function of this test in a process of its own with QUORVANE_TEST_ALONE set; as
// status_of_own_function.
int status_alone(const char* function) {
    return children_of_test::status_of_own_function(function, "QUORVANE_TEST_ALONE", "1");
}

} // namespace

class TestTalvern : public QObject {
    Q_OBJECT

private slots:
    void outcome_is_reported_between_started_and_finished() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        TestHttpsServer server;
        server.set_reply({status, body.toStdString()});
        Talvern client(server.url(proxy_path));
        SignalLog log(client);
        QVERIFY(client.send_message_async("Hello"));
        QCOMPARE(log.events, QStringList{"started"});
        QVERIFY(client.is_request_in_progress());
        QVERIFY(wait_for_finish(log));
        deliver_all_sent(client);
        QCOMPARE(log.events, (QStringList{"started", outcome, "finished"}));
        QVERIFY(!log.on_wrong_thread);
    }
    void outcome_is_reported_between_started_and_finished_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("reply") << 200 << QByteArray::fromStdString(reply_body)
                               << QString::fromStdString("response " + reply_body);
        QTest::newRow("proxy failure is still a response")
            << 200 << QByteArray(R"({"success":false,"error":"quota"})")
            << R"(response {"success":false,"error":"quota"})";
        QTest::newRow("404") << 404 << QByteArray("Not here") << "error HTTP Error 404: Not here";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>")
                                  << "error Request failed: [json.exception.parse_error.101] parse "
                                     "error at line 1, column 1: syntax error while parsing value "
                                     "- invalid literal; last read: '<'";
        QTest::newRow("nested too deep")
            << 200
            << QByteArray::fromStdString(R"({"success":true,"response":)" +
                                         nested_arrays(hostile_depth) + "}")
            << "error Request failed: JSON nested deeper than 64 levels";
        QTest::newRow("null") << 200 << QByteArray("null")
                              << "error Unexpected error: The proxy's reply must be a JSON "
                                 "object, not null";
        QTest::newRow("array") << 200 << QByteArray("[]")
                               << "error Unexpected error: The proxy's reply must be a JSON "
                                  "object, not array";
    }

    // The worker's exchange is bounded like the blocking one.
    void hostile_servers_and_plain_addresses_end_in_a_failure() {
        QFETCH(TestHttpsServer::Reply, reply);
        QFETCH(bool, plain_http);
        QFETCH(QString, error);
        TestHttpsServer server;
        server.set_reply(reply);
        QString url = server.url(proxy_path);
        if (plain_http)
            url.replace("https://", "http://");
        Talvern client(url);
        SignalLog log(client);
        QVERIFY(client.send_message_async("Hello"));
        QVERIFY(wait_for_finish(log));
        QCOMPARE(log.events, (QStringList{"started", "error " + QString(error).replace("%1", url),
                                          "finished"}));
        QCOMPARE(server.requests().empty(), plain_http);
    }
    void hostile_servers_and_plain_addresses_end_in_a_failure_data() {
        QTest::addColumn<TestHttpsServer::Reply>("reply");
        QTest::addColumn<bool>("plain_http");
        QTest::addColumn<QString>("error");
        const QString too_large = "Request failed: The answer is larger than 16 MiB";
        QTest::newRow("endless body") << TestHttpsServer::endless_reply() << false << too_large;
        QTest::newRow("50 MB body") << TestHttpsServer::oversized_reply() << false << too_large;
        QTest::newRow("http address")
            << TestHttpsServer::Reply{200, reply_body} << true
            << R"(Request failed: Only https addresses are accepted, not "%1")";
    }

    void refusals_are_reported_at_once_and_alone() {
        QFETCH(QString, message);
        QFETCH(QString, url);
        QFETCH(QString, error);
        Talvern client;
        client.set_api_url(url);
        SignalLog log(client);
        QVERIFY(!client.send_message_async(message));
        QCOMPARE(log.events, QStringList{"error " + error});
        deliver_all_sent(client);
        QCOMPARE(log.events, QStringList{"error " + error});
    }
    void refusals_are_reported_at_once_and_alone_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        QTest::newRow("blank message") << "   "
                                       << "https://127.0.0.1:1/api/gemini-proxy"
                                       << "Message cannot be empty";
        QTest::newRow("message tested first") << ""
                                              << ""
                                              << "Message cannot be empty";
        QTest::newRow("empty address") << "Hello"
                                       << ""
                                       << "API URL cannot be empty";
        QTest::newRow("blank address") << "Hello"
                                       << "  "
                                       << "API URL cannot be empty";
    }

    void second_request_is_refused_while_the_first_runs() {
        TestHttpsServer server;
        server.set_reply({200, reply_body, "application/json", 500ms});
        Talvern client(server.url(proxy_path));
        SignalLog log(client);
        QVERIFY(client.send_message_async("First"));
        QVERIFY(!client.send_message_async("Second"));
        QVERIFY(wait_for_finish(log));
        QCOMPARE(log.events,
                 (QStringList{"started", "error Request already in progress",
                              QString::fromStdString("response " + reply_body), "finished"}));
        QCOMPARE(server.requests().size(), size_t(1));
    }

    void a_new_request_replaces_the_ended_one() {
        TestHttpsServer server;
        server.set_reply({200, reply_body});
        Talvern client(server.url(proxy_path));
        SignalLog log(client);
        QVERIFY(client.send_message_async("First"));
        QVERIFY(wait_for_finish(log));
        server.set_reply({500, "down"});
        QVERIFY(client.send_message_async("Second"));
        QVERIFY(wait_for_finish(log, 2));
        QCOMPARE(log.events.mid(3),
                 (QStringList{"started", "error HTTP Error 500: down", "finished"}));
        QCOMPARE(Json::parse(server.requests().at(1).body)["message"], Json("Second"));
    }

    // A request started from request_finished replaces the worker whose end was just told.
    void a_new_request_may_start_from_request_finished() {
        TestHttpsServer server;
        server.set_reply({200, reply_body});
        Talvern client(server.url(proxy_path));
        SignalLog log(client);
        int started = 0;
        connect(&client, &Talvern::request_finished, &client, [&] {
            if (++started < 3)
                QVERIFY(client.send_message_async("Again"));
        });
        QVERIFY(client.send_message_async("First"));
        QVERIFY(wait_for_finish(log, 3));
        QCOMPARE(server.requests().size(), size_t(3));
    }

    void the_endpoint_of_the_call_is_used() {
        TestHttpsServer server;
        server.set_reply({200, reply_body});
        Talvern client(server.url(proxy_path));
        SignalLog log(client);
        QVERIFY(client.send_message_async("Hello"));
        client.set_api_url("https://127.0.0.1:1/elsewhere");
        QVERIFY(wait_for_finish(log));
        QCOMPARE(log.events.at(1), QString::fromStdString("response " + reply_body));
        QCOMPARE(client.get_api_url(), QString("https://127.0.0.1:1/elsewhere"));
    }

    void nothing_to_cancel_before_a_request() {
        Talvern client;
        QVERIFY(!client.is_request_in_progress());
        client.cancel_request();
        QVERIFY(!client.is_request_in_progress());
    }

    // The server holds its reply far longer than a cancel may take: the cancel must not wait
    // for it.
    void cancel_ends_the_request_at_once_and_silently() {
        TestHttpsServer server;
        server.set_reply({200, reply_body, "application/json", 60s});
        Talvern client(server.url(proxy_path));
        SignalLog log(client);
        QVERIFY(client.send_message_async("Hello"));
        QVERIFY(QTest::qWaitFor([&] { return !server.requests().empty(); }, 60000));
        QVERIFY(ends_before_the_time_out_is_half_over(
            [&] { ending_the_hold_after_a_while(server, [&] { client.cancel_request(); }); }));
        QCOMPARE(server.replies_begun(), size_t(0));
        deliver_all_sent(client);
        QCOMPARE(log.events, QStringList{"started"});

        server.set_reply({200, reply_body});
        QVERIFY(client.send_message_async("Again"));
        QVERIFY(wait_for_finish(log));
        QCOMPARE(log.events.size(), 4);
    }

    void cancel_right_after_the_start() {
        TestHttpsServer server;
        server.set_reply({200, reply_body});
        Talvern client(server.url(proxy_path));
        SignalLog log(client);
        QVERIFY(client.send_message_async("Hello"));
        client.cancel_request();
        deliver_all_sent(client);
        QCOMPARE(log.events, QStringList{"started"});
    }

    // Closing with a request running does not wait for the reply, and a new client then works
    // as usual.
    void a_client_with_a_running_request_can_be_destroyed() {
        TestHttpsServer server;
        server.set_reply({200, reply_body, "application/json", 60s});
        auto client = std::make_unique<Talvern>(server.url(proxy_path));
        QVERIFY(client->send_message_async("Hello"));
        QVERIFY(QTest::qWaitFor([&] { return !server.requests().empty(); }, 60000));
        QVERIFY(ends_before_the_time_out_is_half_over(
            [&] { ending_the_hold_after_a_while(server, [&] { client.reset(); }); }));
        QCOMPARE(server.replies_begun(), size_t(0));

        server.set_reply({200, reply_body});
        Talvern next(server.url(proxy_path));
        SignalLog log(next);
        QVERIFY(next.send_message_async("Again"));
        QVERIFY(wait_for_finish(log));
        QCOMPARE(
            log.events,
            (QStringList{"started", QString::fromStdString("response " + reply_body), "finished"}));
    }

    // The worker's own last guard, for an owner that lets it go running: it cancels and waits
    // for its thread. Tried in a process of its own, which a thread destroyed running would end.
    void a_running_worker_let_go_waits_for_its_thread() {
#if defined(QUORVANE_THREAD_SANITIZER)
        QSKIP("ThreadSanitizer cannot run the process this row starts; the other builds run it.");
#endif
        if (!qEnvironmentVariableIsSet("QUORVANE_TEST_ALONE")) {
            QCOMPARE(status_alone(QTest::currentTestFunction()), 0);
            return;
        }
        TestHttpsServer server;
        server.set_reply({200, reply_body, "application/json", 60s});
        auto worker = std::make_unique<GeminiWorker>(server.url(proxy_path), "Hello");
        worker->start();
        QVERIFY(QTest::qWaitFor([&] { return !server.requests().empty(); }, 60000));
        QVERIFY(ends_before_the_time_out_is_half_over(
            [&] { ending_the_hold_after_a_while(server, [&] { worker.reset(); }); }));
        QCOMPARE(server.replies_begun(), size_t(0));
    }

    void handle_response_takes_objects_only() {
        Talvern client;
        SignalLog log(client);
        QVERIFY_THROWS_EXCEPTION(JsonKindError, client._handle_response(Json::array()));
        QVERIFY(log.events.isEmpty());
        client._handle_response(Json{{"success", true}});
        QCOMPARE(log.events, QStringList{R"(response {"success":true})"});
    }

    void factory_falls_back_to_the_default_endpoint() {
        QCOMPARE(create_talvern()->get_api_url(), DEFAULT_PROXY_URL);
        QCOMPARE(create_talvern("")->get_api_url(), DEFAULT_PROXY_URL);
        QCOMPARE(create_talvern("https://127.0.0.1:9/x")->get_api_url(),
                 QString("https://127.0.0.1:9/x"));
        QCOMPARE(Talvern().get_api_url(), DEFAULT_PROXY_URL);
    }
};

QTEST_GUILESS_MAIN(TestTalvern)
#include "test_talvern.moc"
