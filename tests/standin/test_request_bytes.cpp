#include "ProcessMemory.h"
#include "RequestBytes.h"

#include <QScopeGuard>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t mib = 1024 * 1024;

// Memory the allocator keeps after it was used and freed: blocks below its mapping threshold,
// written to, and freed behind one that stays in use, so that no free() hands them back. Each
// page is written through a volatile pointer: an optimiser may drop writes to a block that is
// only freed afterwards, and then the block itself, but never a volatile write.
class FreedMemory {
public:
    explicit FreedMemory(std::size_t bytes) {
        std::vector<void*> blocks(bytes / block_size);
        for (void*& block : blocks)
            block = written_block();
        kept_ = written_block();
        for (void* block : blocks)
            std::free(block);
    }
    ~FreedMemory() { std::free(kept_); }
    FreedMemory(const FreedMemory&) = delete;
    FreedMemory& operator=(const FreedMemory&) = delete;

private:
    static void* written_block() {
        void* block = std::malloc(block_size);
        auto* written = static_cast<volatile char*>(block);
        for (std::size_t at = 0; at < block_size; at += page_size)
            written[at] = 1;
        return block;
    }

    static constexpr std::size_t block_size = 64 * 1024;
    static constexpr std::size_t page_size = 4096; // at most the system's: every page is written
    void* kept_ = nullptr;
};

} // namespace

class TestRequestBytes : public QObject {
    Q_OBJECT

private slots:
    // The bound is reached exactly and never passed; a refused take holds nothing more, and what
    // is given back can be taken again.
    void takes_reach_the_bound_and_never_pass_it() {
        RequestBytes bytes(100);
        QVERIFY(bytes.take(60));
        QVERIFY(!bytes.take(41));
        QVERIFY(bytes.take(40));
        QVERIFY(!bytes.take(1));
        bytes.give_back();
        QVERIFY(bytes.take(100));
        bytes.give_back();
    }

    // Each connection's thread gives back what it took, and only that.
    void a_thread_gives_back_only_its_own() {
        RequestBytes bytes(100);
        std::binary_semaphore taken(0);
        std::binary_semaphore give_back(0);
        std::thread other([&] {
            if (bytes.take(70))
                taken.release();
            give_back.acquire();
            bytes.give_back();
        });
        // Joined on every way out, a failed check's included.
        const auto joined = qScopeGuard([&] {
            if (other.joinable()) {
                give_back.release();
                other.join();
            }
        });
        const bool other_took = taken.try_acquire_for(std::chrono::seconds(60));
        QVERIFY(bytes.take(30));
        bytes.give_back();
        QVERIFY(bytes.take(30));
        QVERIFY(!bytes.take(1));
        give_back.release();
        other.join();
        QVERIFY(other_took);
        QVERIFY(bytes.take(70));
        QVERIFY(!bytes.take(1));
        bytes.give_back();
    }

    // Requests of 8 MiB together, once nothing has been held for a while, hand the free memory
    // the allocator keeps back to the system.
    void requests_of_8_mib_hand_free_memory_back() {
#ifdef QUORVANE_ALLOCATOR_KEEPS_MEMORY
        QSKIP("The sanitizer's allocator keeps freed memory whatever the system allocator does.");
#endif
        RequestBytes bytes(16 * mib);
        const long long start_kb = process_memory::status_kb("VmRSS");
        const FreedMemory freed(64 * mib);
        const long long kept_kb = process_memory::status_kb("VmRSS");
        QVERIFY2(kept_kb > start_kb + 48 * 1024, qPrintable(QString::number(kept_kb - start_kb)));
        for (int request = 0; request < 2; ++request) {
            QVERIFY(bytes.take(4 * mib));
            bytes.give_back();
        }
        QTRY_VERIFY_WITH_TIMEOUT(process_memory::status_kb("VmRSS") < kept_kb - 32 * 1024, 30000);
    }
};

QTEST_GUILESS_MAIN(TestRequestBytes)
#include "test_request_bytes.moc"
