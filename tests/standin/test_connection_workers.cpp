#include "ConnectionWorkers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A job that runs until the test releases it.
class HeldJob {
public:
    void operator()() {
        ++started_;
        started_.notify_all();
        released_.wait(false);
    }
    void wait_until_started(int count) {
        for (int now = started_; now < count; now = started_)
            started_.wait(now);
    }
    void release() {
        released_ = true;
        released_.notify_all();
    }

private:
    std::atomic<int> started_ = 0;
    std::atomic<bool> released_ = false;
};

// Whether thread, one of this process, sleeps: in a wait, unless it waits for a lock.
bool sleeping(pid_t thread) {
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    return fields.mid(fields.lastIndexOf(')') + 2).startsWith('S');
}

bool ended(const std::future<bool>& wind_down) {
    return wind_down.wait_for(0s) == std::future_status::ready;
}

std::future<bool> wind_down_until(ConnectionWorkers& workers,
                                  std::chrono::steady_clock::time_point until) {
    return std::async(std::launch::async, [&workers, until] { return workers.wind_down(until); });
}

// A wind-down ends within microseconds of its last job, or at its deadline: here far past the
// wait of a row, which is far past any pause of a busy machine.
constexpr auto far_deadline = 20s;
constexpr int row_wait_ms = 5000;

// The workers of a row, whose threads are joined as the row ends once they have wound down. When
// the row failed, or they do not wind down by the far deadline, they are left to the process's
// end: a row must end by its assertion, never wait for ever on threads that do not end.
class RowWorkers {
public:
    explicit RowWorkers(std::size_t most_threads)
        : workers_(std::make_unique<ConnectionWorkers>(most_threads)) {}
    ~RowWorkers() {
        if (QTest::currentTestFailed()) {
            leave();
        } else if (!workers_->wind_down(std::chrono::steady_clock::now() + far_deadline)) {
            QTest::qFail("The workers did not wind down", __FILE__, __LINE__);
            leave();
        }
    }
    RowWorkers(const RowWorkers&) = delete;
    RowWorkers& operator=(const RowWorkers&) = delete;

    ConnectionWorkers& operator*() { return *workers_; }
    ConnectionWorkers* operator->() { return workers_.get(); }

private:
    void leave() { static_cast<void>(workers_.release()); }

    std::unique_ptr<ConnectionWorkers> workers_;
};

} // namespace

// The threads that serve connections, on their own.
class TestConnectionWorkers : public QObject {
    Q_OBJECT

private slots:
    // A stop gives the jobs running a time to end: once the last has ended, it ends at once, not
    // when that time is over. The time here is far beyond any need, so a stop that waits it out
    // shows; the jobs are released once the stop waits for them.
    void a_wind_down_ends_with_its_last_job_data() {
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("idle");
        QTest::newRow("one job") << 1 << 0;
        QTest::newRow("three jobs, beside an idle thread") << 3 << 1;
    }
    void a_wind_down_ends_with_its_last_job() {
        QFETCH(int, held);
        QFETCH(int, idle);
        constexpr auto given = 10s;
        HeldJob job;
        HeldJob short_job;
        short_job.release();
        RowWorkers workers(std::size_t(held + idle));
        for (int queued = 0; queued < held; ++queued)
            workers->enqueue([&job] { job(); });
        for (int queued = 0; queued < idle; ++queued)
            workers->enqueue([&short_job] { short_job(); });
        job.wait_until_started(held);
        short_job.wait_until_started(idle);
        std::atomic<pid_t> waiter = 0;
        QElapsedTimer timer;
        timer.start();
        std::future<bool> wound_down = std::async(std::launch::async, [&] {
            waiter = ::gettid();
            return workers->wind_down(std::chrono::steady_clock::now() + given);
        });
        while (wound_down.wait_for(1ms) == std::future_status::timeout &&
               !(waiter != 0 && sleeping(waiter))) {
        }
        const bool ended_while_held = ended(wound_down);
        job.release();
        const bool ended = wound_down.get();
        const auto took = std::chrono::milliseconds(timer.elapsed());
        QVERIFY(!ended_while_held);
        QVERIFY(ended);
        QVERIFY2(took < given / 2, qPrintable(QString::number(took.count())));
    }
    // A thread that has run its job waits for the next one: a job queued once the only thread is
    // idle runs, on that thread.
    void a_thread_stays_for_later_jobs() {
        RowWorkers workers(1);
        std::atomic<pid_t> first_thread = 0;
        std::atomic<pid_t> second_thread = 0;
        workers->enqueue([&first_thread] { first_thread = ::gettid(); });
        QTRY_VERIFY(first_thread != 0);
        // Idle, or ended: its task is gone.
        QTRY_VERIFY(sleeping(first_thread) ||
                    !QFile::exists(QStringLiteral("/proc/self/task/%1").arg(first_thread)));
        workers->enqueue([&second_thread] { second_thread = ::gettid(); });
        QTRY_VERIFY_WITH_TIMEOUT(second_thread != 0, row_wait_ms);
        QCOMPARE(second_thread.load(), first_thread.load());
    }

    // Threads waiting for a job end as soon as the workers wind down, and the wind-down with them.
    void idle_threads_end_a_wind_down_at_once() {
        RowWorkers workers(4);
        std::atomic<int> ran = 0;
        for (int i = 0; i < 4; ++i)
            workers->enqueue([&ran] { ++ran; });
        QTRY_COMPARE(ran.load(), 4);
        auto wind_down = wind_down_until(*workers, std::chrono::steady_clock::now() + far_deadline);
        QTRY_VERIFY_WITH_TIMEOUT(ended(wind_down), row_wait_ms);
        QVERIFY(wind_down.get());
    }

    // A job that a running job queues while the workers wind down still runs.
    void a_job_queued_during_a_wind_down_runs() {
        RowWorkers workers(2);
        HeldJob held;
        std::atomic<bool> queued_ran = false;
        workers->enqueue([&] {
            held();
            workers->enqueue([&queued_ran] { queued_ran = true; });
        });
        held.wait_until_started(1);
        auto wind_down = wind_down_until(*workers, std::chrono::steady_clock::now() + far_deadline);
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(ended(wind_down), row_wait_ms);
        QVERIFY(wind_down.get());
        QVERIFY(queued_ran);
    }

    // A job that outlasts the wind-down's deadline ends the wait then; the job goes on.
    void a_wind_down_ends_at_its_deadline() {
        RowWorkers workers(2);
        HeldJob held;
        std::atomic<bool> job_ended = false;
        workers->enqueue([&] {
            held();
            job_ended = true;
        });
        held.wait_until_started(1);
        auto wind_down = wind_down_until(*workers, std::chrono::steady_clock::now() + 200ms);
        QTRY_VERIFY_WITH_TIMEOUT(ended(wind_down), row_wait_ms);
        QVERIFY(!wind_down.get());
        QVERIFY(!job_ended);
        held.release();
        QTRY_VERIFY(job_ended);
    }
};

QTEST_GUILESS_MAIN(TestConnectionWorkers)

#include "test_connection_workers.moc"
