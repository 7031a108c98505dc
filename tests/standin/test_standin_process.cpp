#include "ChildrenOfTest.h"
#include "EndlessHeadersProcess.h"
#include "StandinProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <cstdlib>

#include <signal.h>
#include <sys/resource.h>

namespace {

// Given this and a kind of child, the program is a test that crashes: it starts the child as the
// tests do, prints the child's process number and aborts.
const char* const crash_option = "--crash-with-a-child";

[[noreturn]] void crash_with_a_child(const QByteArray& kind) {
    const rlimit no_core_file{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core_file);
    qint64 child = 0;
    // Never let go: the crash is the only end the test gives them.
    if (kind == "stand-in") {
        auto* standin = new StandinProcess;
        if (standin->wait_until_listening() > 0)
            child = standin->process.processId();
    } else if (kind == "endless headers server") {
        auto* server = new EndlessHeadersProcess;
        if (!server->url("/").isEmpty())
            child = server->process_id();
    }
    std::printf("%lld\n", child);
    std::fflush(stdout);
    std::abort();
}

// Gone, or ended and left for whoever reaps it.
bool ended(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    return fields.mid(fields.lastIndexOf(')') + 2).startsWith('Z');
}

} // namespace

// The processes the suite starts beside a test end with it.
class TestStandinProcess : public QObject {
    Q_OBJECT

private slots:
    // A test that crashes leaves no child running that holds its output open, which would keep
    // ctest waiting. The child is killed as the test ends: it has gone long before the wait.
    void a_test_that_crashes_leaves_no_child_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("stand-in") << "stand-in";
        QTest::newRow("endless headers server") << "endless headers server";
    }
    void a_test_that_crashes_leaves_no_child() {
        QFETCH(QString, kind);
        QProcess test;
        children_of_test::tie(test);
        test.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        test.start(QCoreApplication::applicationFilePath(), {crash_option, kind});
        QVERIFY(test.waitForFinished(StandinProcess::event_limit_ms));
        QCOMPARE(test.exitStatus(), QProcess::CrashExit);
        const qint64 child = test.readAllStandardOutput().trimmed().toLongLong();
        QVERIFY(child > 0);
        const bool child_ended = QTest::qWaitFor([child] { return ended(child); }, 20000);
        if (!child_ended)
            ::kill(pid_t(child), SIGKILL);
        QVERIFY(child_ended);
    }
};

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == crash_option)
        crash_with_a_child(argv[2]);
    TestStandinProcess test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_standin_process.moc"
