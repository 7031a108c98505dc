#include "ChildLimits.h"
#include "ChildrenOfTest.h"

#include <QTest>

#include <chrono>
#include <cstring>
#include <thread>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr int ended_status = 42;

// The status of a child of this test that ends on growing by more than bound_bytes, then grows
// by grown_bytes of memory it writes, and then waits up to 20 s, far beyond the few milliseconds
// the growth takes to be seen, before it ends by itself with 0.
int status_after_growing(qint64 bound_bytes, qint64 grown_bytes) {
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        children_of_test::tie_to(parent);
        if (!ChildLimits::end_on_growth(bound_bytes, ended_status))
            ::_exit(1);
        void* memory = ::mmap(nullptr, size_t(grown_bytes), PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            ::_exit(2);
        std::memset(memory, 1, size_t(grown_bytes));
        std::this_thread::sleep_for(20s);
        ::_exit(0);
    }
    int status = -1;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

class TestChildLimits : public QObject {
    Q_OBJECT

private slots:
    // Grown by an eighth more than its bound: resident memory counted in any other unit than
    // the kilobyte misses it.
    void a_child_ends_once_it_grows_past_its_bound() {
        QCOMPARE(status_after_growing(qint64(64) << 20, qint64(72) << 20), ended_status);
    }
};

QTEST_GUILESS_MAIN(TestChildLimits)
#include "test_child_limits.moc"
