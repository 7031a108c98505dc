#include "ChildrenOfTest.h"
#include "StandinProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

#include <signal.h>
#include <sys/resource.h>

namespace {

// Given this, the program is a test that crashes: it starts a stand-in as the tests do, prints
// the stand-in's process number and aborts.
const char* const crash_option = "--crash-with-a-standin";

[[noreturn]] void crash_with_a_standin() {
    const rlimit no_core_file{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core_file);
    // Never let go: the crash is the only end the test gives it.
    auto* standin = new StandinProcess;
    const qint64 pid = standin->wait_until_listening() > 0 ? standin->process.processId() : 0;
    std::printf("%lld\n", pid);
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

// The stand-in the suite starts beside a test ends with it.
class TestStandinProcess : public QObject {
    Q_OBJECT

private slots:
    // A test that crashes leaves no stand-in running that holds its output open, which would keep
    // ctest waiting. The stand-in is killed as the test ends: it has gone long before the wait.
    void a_test_that_crashes_leaves_no_standin() {
        // The copy never removes its stand-in's data folder: it lies in one this test removes.
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", temporary.path());
        QProcess test;
        children_of_test::tie(test);
        test.setProcessEnvironment(environment);
        test.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        test.start(QCoreApplication::applicationFilePath(), {crash_option});
        QVERIFY(test.waitForFinished(StandinProcess::event_limit_ms));
        QCOMPARE(test.exitStatus(), QProcess::CrashExit);
        const qint64 standin = test.readAllStandardOutput().trimmed().toLongLong();
        QVERIFY(standin > 0);
        const bool standin_ended = QTest::qWaitFor([standin] { return ended(standin); }, 10000);
        if (!standin_ended)
            ::kill(pid_t(standin), SIGKILL);
        QVERIFY(standin_ended);
    }
};

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc == 2 && QByteArray(argv[1]) == crash_option)
        crash_with_a_standin();
    TestStandinProcess test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_standin_process.moc"
