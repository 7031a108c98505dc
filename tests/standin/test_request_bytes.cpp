#include "RequestBytes.h"

#include <QTest>

#include <chrono>
#include <semaphore>
#include <thread>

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
};

QTEST_GUILESS_MAIN(TestRequestBytes)
#include "test_request_bytes.moc"
