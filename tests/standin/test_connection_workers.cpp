#include "ConnectionWorkers.h"

#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <chrono>
#include <future>

namespace {

using Clock = std::chrono::steady_clock;

// A wind-down ends within microseconds of its last job, or at its deadline: here far past the
// wait of a row, which is far past any pause of a busy machine.
constexpr std::chrono::seconds far_deadline{20};
constexpr int row_wait_ms = 5000;

std::future<bool> wind_down_until(ConnectionWorkers& workers, Clock::time_point until) {
    return std::async(std::launch::async, [&workers, until] { return workers.wind_down(until); });
}

bool ended(const std::future<bool>& wind_down) {
    return wind_down.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// A job that runs until the test lets it go.
struct HeldJob {
    QSemaphore go_on;
    std::atomic<bool> running = false;

    void run() {
        running = true;
        go_on.acquire();
    }
};

} // namespace

class TestConnectionWorkers : public QObject {
    Q_OBJECT

private slots:
    // Threads waiting for a job end as soon as the workers wind down, and the wind-down with them.
    void idle_threads_end_a_wind_down_at_once() {
        ConnectionWorkers workers(4);
        std::atomic<int> ran = 0;
        for (int i = 0; i < 4; ++i)
            workers.enqueue([&ran] { ++ran; });
        QTRY_COMPARE(ran.load(), 4);
        auto wind_down = wind_down_until(workers, Clock::now() + far_deadline);
        QTRY_VERIFY_WITH_TIMEOUT(ended(wind_down), row_wait_ms);
        QVERIFY(wind_down.get());
    }

    // A wind-down waits for the job that runs, and ends with it, idle threads beside it included.
    void a_wind_down_ends_with_the_job_that_runs() {
        ConnectionWorkers workers(4);
        HeldJob held;
        workers.enqueue([&held] { held.run(); });
        QTRY_VERIFY(held.running);
        std::atomic<int> ran = 0;
        for (int i = 0; i < 3; ++i)
            workers.enqueue([&ran] { ++ran; });
        QTRY_COMPARE(ran.load(), 3);
        auto wind_down = wind_down_until(workers, Clock::now() + far_deadline);
        QTest::qWait(100);
        QVERIFY(!ended(wind_down));
        held.go_on.release();
        QTRY_VERIFY_WITH_TIMEOUT(ended(wind_down), row_wait_ms);
        QVERIFY(wind_down.get());
    }

    // A job that a running job queues while the workers wind down still runs.
    void a_job_queued_during_a_wind_down_runs() {
        ConnectionWorkers workers(2);
        HeldJob held;
        std::atomic<bool> queued_ran = false;
        workers.enqueue([&] {
            held.run();
            workers.enqueue([&queued_ran] { queued_ran = true; });
        });
        QTRY_VERIFY(held.running);
        auto wind_down = wind_down_until(workers, Clock::now() + far_deadline);
        held.go_on.release();
        QTRY_VERIFY_WITH_TIMEOUT(ended(wind_down), row_wait_ms);
        QVERIFY(wind_down.get());
        QVERIFY(queued_ran);
    }

    // A job that outlasts the wind-down's deadline ends the wait then; the job goes on.
    void a_wind_down_ends_at_its_deadline() {
        ConnectionWorkers workers(2);
        HeldJob held;
        workers.enqueue([&held] { held.run(); });
        QTRY_VERIFY(held.running);
        auto wind_down = wind_down_until(workers, Clock::now() + std::chrono::milliseconds(200));
        QTRY_VERIFY_WITH_TIMEOUT(ended(wind_down), row_wait_ms);
        QVERIFY(!wind_down.get());
        QVERIFY(held.running);
        held.go_on.release();
    }
};

QTEST_GUILESS_MAIN(TestConnectionWorkers)
#include "test_connection_workers.moc"
