#include "HashingGate.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Work that holds its slot until released, counting the works running at once.
class HeldWork {
public:
    void operator()() {
        note_start();
        released_.wait(false);
        --running_;
    }
    void release() {
        released_ = true;
        released_.notify_all();
    }
    int running() const { return running_; }
    int most_running() const { return most_running_; }

private:
    void note_start() {
        const int now = ++running_;
        int most = most_running_;
        while (now > most && !most_running_.compare_exchange_weak(most, now)) {
        }
    }

    std::atomic<bool> released_ = false;
    std::atomic<int> running_ = 0;
    std::atomic<int> most_running_ = 0;
};

// Threads joined when the object goes, after the held work is released: a failed check leaves
// none running.
class Clients {
public:
    explicit Clients(HeldWork& held)
        : held_(held) {}
    ~Clients() { join(); }
    Clients(const Clients&) = delete;
    Clients& operator=(const Clients&) = delete;

    template <typename Run> void start(Run run) { threads_.emplace_back(std::move(run)); }
    std::size_t count() const { return threads_.size(); }
    void join() {
        held_.release();
        for (std::thread& thread : threads_)
            if (thread.joinable())
                thread.join();
    }

private:
    HeldWork& held_;
    std::vector<std::thread> threads_;
};

} // namespace

// The gate that keeps password hashing from taking every processor, and shares it fairly.
class TestHashingGate : public QObject {
    Q_OBJECT

private slots:
    // Every row starts from a new gate, which is open: work runs at once and its result comes
    // back. Checked first, so that a gate made closed fails here and not in the rows' threads.
    void init() {
        HashingGate gate(1);
        int result = 0;
        QVERIFY_THROWS_NO_EXCEPTION(result = gate.run("a", [] { return 7; }));
        QCOMPARE(result, 7);
    }

    void no_more_than_its_slots_run_at_once() {
        HashingGate gate(2);
        HeldWork work;
        Clients clients(work);
        for (const char* client : {"a", "b", "c"})
            clients.start([&, client] { gate.run(client, [&] { work(); }); });
        QTRY_VERIFY_WITH_TIMEOUT(work.running() == 2 && gate.waiting() == 1, 20000);
        clients.join();
        QCOMPARE(work.most_running(), 2);
        QCOMPARE(gate.waiting(), std::size_t(0));
    }

    void addresses_take_turns_however_many_requests_each_sends() {
        HashingGate gate(1);
        std::mutex order_mutex;
        QStringList order;
        HeldWork holder;
        Clients clients(holder);
        clients.start([&] { gate.run("flood", [&] { holder(); }); });
        QTRY_COMPARE_WITH_TIMEOUT(holder.running(), 1, 20000);

        // Queued one by one, so that their order of arrival is known.
        const std::vector<std::pair<std::string, std::string>> requests{
            {"flood", "flood 1"}, {"flood", "flood 2"}, {"flood", "flood 3"}, {"other", "other"}};
        for (const auto& [client, name] : requests) {
            // Copied by name: Clang before 16 cannot capture a structured binding.
            clients.start([&, client = client, name = name] {
                gate.run(client, [&] {
                    const std::lock_guard lock(order_mutex);
                    order << QString::fromStdString(name);
                });
            });
            const std::size_t queued = clients.count() - 1;
            QTRY_COMPARE_WITH_TIMEOUT(gate.waiting(), queued, 20000);
        }
        clients.join();
        // The other address waits for one turn of the flooding one, not for all its requests.
        QCOMPARE(order, QStringList({"flood 1", "other", "flood 2", "flood 3"}));
    }

    // So that a stop need not wait for every request in the queue to be hashed.
    void a_closed_gate_turns_away_what_waits_and_what_comes() {
        HashingGate gate(1);
        HeldWork holder;
        Clients clients(holder);
        clients.start([&] { gate.run("a", [&] { holder(); }); });
        QTRY_COMPARE_WITH_TIMEOUT(holder.running(), 1, 20000);
        std::atomic<int> turned_away = 0;
        const auto waiting_request = [&] {
            try {
                gate.run("b", [] {});
            } catch (const std::runtime_error&) {
                ++turned_away;
            }
        };
        clients.start(waiting_request);
        QTRY_COMPARE_WITH_TIMEOUT(gate.waiting(), std::size_t(1), 20000);
        gate.shut();
        QTRY_COMPARE_WITH_TIMEOUT(turned_away.load(), 1, 20000);
        // The work that had its slot goes on.
        QCOMPARE(holder.running(), 1);
        waiting_request();
        QCOMPARE(turned_away.load(), 2);
    }
};

QTEST_GUILESS_MAIN(TestHashingGate)
#include "test_hashing_gate.moc"
