#include "PasswordHasher.h"

#include <QTest>

#include <cstddef>
#include <functional>
#include <map>
#include <thread>

#if defined(QUORVANE_ADDRESS_SANITIZER)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

const std::map<QString, std::function<void()>>& uses() {
    static const std::map<QString, std::function<void()>> table{
        {"hash", [] { PasswordHasher(1000).hash("password"); }},
        {"verify", [] { PasswordHasher::verify("password", PasswordHasher(1000).hash("other")); }},
        {"verify unknown", [] { PasswordHasher(1000).verify_unknown("password"); }},
        {"random token", [] { PasswordHasher::random_token(16); }},
    };
    return table;
}

} // namespace

class TestPasswordHasher : public QObject {
    Q_OBJECT

private slots:
    // The threads that hash are detached and may end after the process's exit has begun: a thread
    // that goes on after a use holds nothing of OpenSSL's that its end would have to free.
    void a_thread_holds_no_state_after_a_use_data() {
        QTest::addColumn<QString>("use");
        for (const auto& [name, use] : uses())
            QTest::newRow(qPrintable(name)) << name;
    }
    void a_thread_holds_no_state_after_a_use() {
#if defined(QUORVANE_ADDRESS_SANITIZER)
        QFETCH(QString, use);
        const auto& work = uses().at(use);
        // The process-wide state a first use makes is made on a thread that has ended.
        std::thread(work).join();
        std::size_t before = 0;
        std::size_t after = 0;
        std::thread([&] {
            before = __sanitizer_get_current_allocated_bytes();
            work();
            after = __sanitizer_get_current_allocated_bytes();
        }).join();
        QCOMPARE(after, before);
#else
        QSKIP("Allocations are counted under the address sanitizer");
#endif
    }
};

QTEST_APPLESS_MAIN(TestPasswordHasher)
#include "test_password_hasher.moc"
