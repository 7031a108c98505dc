#include "DescriptorWait.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

extern "C" void ignore_signal(int) {}

// Interrupts the thread that makes it, every few milliseconds, with a signal that has a handler:
// each wait on a descriptor ends with EINTR. It stops when it goes, or after 30 s.
class SignalStorm {
public:
    static constexpr auto hold = 30s;

    SignalStorm()
        : target_(pthread_self()) {
        struct sigaction action{};
        action.sa_handler = &ignore_signal;
        sigaction(SIGUSR1, &action, &previous_);
        sender_ = std::thread([this] {
            const auto ends_at = std::chrono::steady_clock::now() + hold;
            while (!done_ && std::chrono::steady_clock::now() < ends_at) {
                pthread_kill(target_, SIGUSR1);
                std::this_thread::sleep_for(10ms);
            }
        });
    }
    ~SignalStorm() {
        done_ = true;
        sender_.join();
        sigaction(SIGUSR1, &previous_, nullptr);
    }
    SignalStorm(const SignalStorm&) = delete;
    SignalStorm& operator=(const SignalStorm&) = delete;

private:
    pthread_t target_;
    struct sigaction previous_{};
    std::atomic<bool> done_{false};
    std::thread sender_;
};

QString early_by(DescriptorWait::Clock::time_point returned,
                 DescriptorWait::Clock::time_point deadline) {
    const auto early = std::chrono::duration_cast<std::chrono::microseconds>(deadline - returned);
    return QStringLiteral("%1 µs before the deadline").arg(early.count());
}

} // namespace

Q_DECLARE_METATYPE(DescriptorWait::Outcome)

class TestDescriptorWait : public QObject {
    Q_OBJECT

private slots:
    // Signals that keep coming neither fail the wait nor end it before its deadline, nor put that
    // deadline off: a wait that timed each poll afresh would last as long as the storm.
    void signals_neither_end_nor_extend_a_wait_data() {
        QTest::addColumn<int>("deadline_ms");
        QTest::addColumn<int>("byte_after_ms"); // -1: nothing is written
        QTest::addColumn<DescriptorWait::Outcome>("outcome");
        QTest::newRow("nothing to read") << 1000 << -1 << DescriptorWait::Outcome::timed_out;
        QTest::newRow("a byte comes") << 60'000 << 300 << DescriptorWait::Outcome::ready;
    }
    void signals_neither_end_nor_extend_a_wait() {
        QFETCH(int, deadline_ms);
        QFETCH(int, byte_after_ms);
        QFETCH(DescriptorWait::Outcome, outcome);
        int pipe_ends[2];
        QCOMPARE(::pipe2(pipe_ends, O_CLOEXEC), 0);
        std::thread writer([&] {
            if (byte_after_ms < 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(byte_after_ms));
            if (::write(pipe_ends[1], "x", 1) != 1)
                qFatal("cannot write to the pipe");
        });
        QElapsedTimer clock;
        clock.start();
        const DescriptorWait::Clock::time_point deadline =
            DescriptorWait::Clock::now() + std::chrono::milliseconds(deadline_ms);
        DescriptorWait::Outcome waited;
        // Read as the wait returns: the storm's end takes a while.
        DescriptorWait::Clock::time_point returned;
        {
            const SignalStorm storm;
            waited = DescriptorWait::until(pipe_ends[0], POLLIN, deadline);
            returned = DescriptorWait::Clock::now();
        }
        const qint64 elapsed = clock.elapsed();
        writer.join();
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        QCOMPARE(waited, outcome);
        if (outcome == DescriptorWait::Outcome::timed_out)
            QVERIFY2(returned >= deadline, qPrintable(early_by(returned, deadline)));
        const qint64 half_the_storm = std::chrono::milliseconds(SignalStorm::hold).count() / 2;
        QVERIFY2(elapsed < half_the_storm, qPrintable(QString::number(elapsed)));
    }

    // poll waits whole milliseconds: a deadline between two of them is rounded up, else the wait
    // would end before it. Each deadline here lies most of a millisecond past a whole one, so
    // only a machine too busy to come back within that fraction would hide a wait rounded down,
    // and it would have to do so every time.
    void a_wait_never_ends_before_its_deadline_data() {
        QTest::addColumn<int>("deadline_us");
        QTest::newRow("under a millisecond") << 900;
        QTest::newRow("past whole milliseconds") << 20'900;
    }
    void a_wait_never_ends_before_its_deadline() {
        QFETCH(int, deadline_us);
        int pipe_ends[2];
        QCOMPARE(::pipe2(pipe_ends, O_CLOEXEC), 0);
        QStringList early;
        for (int wait = 0; wait < 20; ++wait) {
            const DescriptorWait::Clock::time_point deadline =
                DescriptorWait::Clock::now() + std::chrono::microseconds(deadline_us);
            const DescriptorWait::Outcome waited =
                DescriptorWait::until(pipe_ends[0], POLLIN, deadline);
            const DescriptorWait::Clock::time_point returned = DescriptorWait::Clock::now();
            if (waited != DescriptorWait::Outcome::timed_out)
                early << QStringLiteral("outcome %1").arg(int(waited));
            else if (returned < deadline)
                early << early_by(returned, deadline);
        }
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        QVERIFY2(early.isEmpty(), qPrintable(early.join(", ")));
    }

    // A poll that runs out of time sets no errno: whatever error an earlier call left behind, the
    // wait says it timed out. (After a signal storm errno holds EINTR, which hides a wait that
    // reads it then.)
    void a_wait_that_runs_out_of_time_says_so_whatever_errno_held() {
        int pipe_ends[2];
        QCOMPARE(::pipe2(pipe_ends, O_CLOEXEC), 0);
        errno = ENOENT;
        const DescriptorWait::Outcome waited =
            DescriptorWait::until(pipe_ends[0], POLLIN, DescriptorWait::Clock::now() + 20ms);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        QCOMPARE(waited, DescriptorWait::Outcome::timed_out);
    }
};

QTEST_GUILESS_MAIN(TestDescriptorWait)
#include "test_descriptor_wait.moc"
