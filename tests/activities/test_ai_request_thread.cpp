/*
 * Tests AIRequestThread, a QThread that runs a given request function on its own thread and
 * reports through signals. For a result it reports a sending status, a processing status, then
 * finished with the Json value. For a thrown failure it reports the sending status and then error
 * with the exception's message, or "Unknown error" when the thrown value is no standard exception.
 * Receiver records each signal as a line of text, in order, and notes whether every one arrived on
 * the test's thread. Each test starts the thread, waits for it, then processes events so that the
 * queued signals are delivered before anything is compared.
 */
#include "AIRequestThread.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

// Lets the request function be a column of test data, as addColumn and QFETCH require.
Q_DECLARE_METATYPE(AIRequestThread::RequestFunction)

namespace {

// Written with the prefix that Receiver::note adds, so they compare directly with its events.
const QString sending = "status_update: Sending request to AI service...";
const QString processing = "status_update: Processing response...";

// Lives on the test's thread, so the worker's signals reach it queued.
class Receiver : public QObject {
public:
    explicit Receiver(AIRequestThread& thread) {
        connect(&thread, &AIRequestThread::status_update, this,
                [this](const QString& status) { note("status_update: " + status); });
        // The result is dumped compactly, so each expected line spells out the exact JSON text.
        connect(&thread, &AIRequestThread::finished, this, [this](const Json& result) {
            note("finished: " + QString::fromStdString(result.dump()));
        });
        connect(&thread, &AIRequestThread::error, this,
                [this](const QString& message) { note("error: " + message); });
    }

    QStringList events;
    // Stays true only while every note runs on the receiver's own thread; one call from another
    // thread clears it for good.
    bool all_on_this_thread = true;

private:
    void note(const QString& event) {
        events << event;
        all_on_this_thread = all_on_this_thread && QThread::currentThread() == thread();
    }
};

} // namespace

class TestAIRequestThread : public QObject {
    Q_OBJECT

private slots:
    void reports_in_order_on_the_receivers_thread_data() {
        QTest::addColumn<AIRequestThread::RequestFunction>("request");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("object keeps its key order")
            << AIRequestThread::RequestFunction([] {
                   // "words" is dumped before "task_description", so the result keeps its
                   // insertion order rather than sorting keys.
                   return Json{{"words", Json::array({"b", "a"})}, {"task_description", "t"}};
               })
            << QStringList{sending, processing,
                           R"(finished: {"words":["b","a"],"task_description":"t"})"};
        QTest::newRow("null is a result") << AIRequestThread::RequestFunction([] { return Json(); })
                                          << QStringList{sending, processing, "finished: null"};
        QTest::newRow("empty record is a result")
            << AIRequestThread::RequestFunction([] { return Json::object(); })
            << QStringList{sending, processing, "finished: {}"};
        // Non-ASCII text is dumped as is, not escaped.
        QTest::newRow("text") << AIRequestThread::RequestFunction([] { return Json("généré"); })
                              << QStringList{sending, processing, R"(finished: "généré")"};
        QTest::newRow("failure") << AIRequestThread::RequestFunction([]() -> Json {
            throw std::runtime_error("Expected text from the AI");
        }) << QStringList{sending, "error: Expected text from the AI"};
        QTest::newRow("failure of no standard kind")
            << AIRequestThread::RequestFunction([]() -> Json { throw 42; })
            << QStringList{sending, "error: Unknown error"};
    }
    void reports_in_order_on_the_receivers_thread() {
        QFETCH(AIRequestThread::RequestFunction, request);
        QFETCH(QStringList, expected);
        AIRequestThread thread(request);
        Receiver receiver(thread);
        // Spies on QThread's own finished(), which is distinct from the class's finished(const
        // Json&) that Receiver connects to.
        QSignalSpy ended(&thread, &QThread::finished);
        thread.start();
        thread.wait();
        // wait() returns once run has ended, but the queued signals are still waiting in this
        // thread's event queue until they are processed here.
        QCoreApplication::processEvents();
        QCOMPARE(receiver.events, expected);
        QVERIFY(receiver.all_on_this_thread);
        QCOMPARE(ended.count(), 1); // the base class's end-of-run signal still follows
    }

    void request_runs_on_the_worker_thread() {
        QThread* ran_on = nullptr;
        AIRequestThread thread([&ran_on] {
            ran_on = QThread::currentThread();
            return Json();
        });
        thread.start();
        thread.wait();
        // The function ran inside run, on the thread the AIRequestThread object itself stands for.
        QCOMPARE(ran_on, &thread);
    }
};

QTEST_GUILESS_MAIN(TestAIRequestThread)
#include "test_ai_request_thread.moc"
