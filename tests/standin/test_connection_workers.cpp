#include "ConnectionWorkers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <atomic>
#include <chrono>
#include <future>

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
        ConnectionWorkers workers(std::size_t(held + idle));
        for (int queued = 0; queued < held; ++queued)
            workers.enqueue([&job] { job(); });
        for (int queued = 0; queued < idle; ++queued)
            workers.enqueue([&short_job] { short_job(); });
        job.wait_until_started(held);
        short_job.wait_until_started(idle);
        std::atomic<pid_t> waiter = 0;
        QElapsedTimer timer;
        timer.start();
        std::future<bool> wound_down = std::async(std::launch::async, [&] {
            waiter = ::gettid();
            return workers.wind_down(std::chrono::steady_clock::now() + given);
        });
        while (wound_down.wait_for(1ms) == std::future_status::timeout &&
               !(waiter != 0 && sleeping(waiter))) {
        }
        job.release();
        const bool ended = wound_down.get();
        const auto took = std::chrono::milliseconds(timer.elapsed());
        QVERIFY(ended);
        QVERIFY2(took < given / 2, qPrintable(QString::number(took.count())));
    }
};

QTEST_GUILESS_MAIN(TestConnectionWorkers)

#include "test_connection_workers.moc"
