#include "ChildrenOfTest.h"
#include "TestPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

const QString demo_password = QStringLiteral("Pw-held-only-in-memory-42");

bool alive(qint64 pid) {
    return ::kill(pid_t(pid), 0) == 0;
}

// The processes started by pid that are still running.
QList<qint64> children_of(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<qint64> children;
    for (const QByteArray& child : file.readAll().simplified().split(' '))
        if (!child.isEmpty())
            children.append(child.toLongLong());
    return children;
}

// A script at path that becomes program: the folder of programs holds no link to the build or the
// sources, so nothing done to that folder reaches them. A program tied to its starter is killed
// when the process that started it ends, as the test's own children are.
bool write_starter(const QString& path, const QString& program, bool tied) {
    QFile starter(path);
    QString quoted = program;
    quoted.replace("'", "'\\''");
    const QString tie = tied ? "setpriv --pdeathsig KILL " : "";
    return starter.open(QIODevice::WriteOnly) &&
           starter.write(("#!/bin/sh\nexec " + tie + "'" + quoted + "' \"$@\"\n").toUtf8()) > 0 &&
           starter.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
}

bool window_visible(qint64 pid) {
    QProcess search;
    children_of_test::tie(search);
    search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
    return search.waitForFinished(-1) && search.exitStatus() == QProcess::NormalExit &&
           search.exitCode() == 0;
}

} // namespace

// scripts/start.sh with the built program under a virtual display and a fake stand-in.
class TestStartScript : public QObject {
    Q_OBJECT

private slots:
    void init() {
        root = std::make_unique<QTemporaryDir>();
        QDir dir(root->path());
        QVERIFY(dir.mkdir("bin") && dir.mkdir("tmp"));
        // The script's own stop of the stand-in is under test: the fake stand-in ends with the
        // test instead (fake-standin.sh).
        QVERIFY(write_starter(dir.filePath("bin/quorvane"),
                              QDir(test_paths::output_dir).filePath("quorvane"), true));
        QVERIFY(write_starter(dir.filePath("bin/quorvane-standin"),
                              QStringLiteral(QUORVANE_TEST_SCRIPTS_DIR "/fake-standin.sh"), false));
        printed.clear();
    }
    void cleanup() {
        if (script.state() != QProcess::NotRunning) {
            for (const qint64 child : children_of(script.processId()))
                ::kill(pid_t(child), SIGKILL);
            script.kill();
            script.waitForFinished(10000);
        }
    }

    // The demo account comes last, once the window is up; no file holds the password; killing
    // the program stops the stand-in.
    void first_run_shows_the_demo_account_once_the_window_is_up() {
        start();
        QVERIFY(read_until("^The stand-in service \\(process \\d+\\)"));
        const QStringList lines = printed.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 3, qPrintable(printed));
        QCOMPARE(lines[lines.size() - 3], QString("Demo account: demo@quorvane.test"));
        QCOMPARE(lines[lines.size() - 2], "Demo password: " + demo_password);
        const qsizetype started = lines.indexOf("🔐 Quorvane Application");
        QVERIFY(started >= 0 && started < lines.size() - 3);
        const qint64 standin = standin_pid();
        QVERIFY(lines.last().endsWith(QStringLiteral("stop it with: kill %1").arg(standin)));
        QVERIFY(window_visible(program_pid(standin)));
        QCOMPARE(QDir(root->filePath("tmp")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());

        ::kill(pid_t(program_pid(standin)), SIGKILL);
        QVERIFY(script.waitForFinished(20000));
        QCOMPARE(script.exitCode(), 128 + SIGKILL);
        QVERIFY(!alive(standin));
    }

    void later_runs_point_to_the_first_one() {
        QVERIFY(QDir(root->path()).mkpath("data"));
        QFile accounts(root->filePath("data/accounts.sqlite"));
        QVERIFY(accounts.open(QIODevice::WriteOnly));
        accounts.close();
        start();
        QVERIFY(read_until("^The stand-in service"));
        QVERIFY2(printed.contains("Demo account: as shown on the first run (accounts are kept in " +
                                  root->filePath("data") + ")."),
                 qPrintable(printed));
        QVERIFY(!printed.contains("Demo password"));
    }

    // Clean-up after a stand-in that has already gone ends with the program's own status.
    void a_stand_in_that_stopped_early_is_no_failure() {
        start();
        QVERIFY(read_until("^The stand-in service"));
        const qint64 standin = standin_pid();
        const qint64 program = program_pid(standin);
        ::kill(pid_t(standin), SIGKILL);
        ::kill(pid_t(program), SIGTERM);
        QVERIFY(script.waitForFinished(20000));
        QCOMPARE(script.exitCode(), 128 + SIGTERM);
        const QString errors = QString::fromUtf8(script.readAllStandardError());
        QVERIFY2(!errors.contains("kill:") && !errors.contains("rm:"), qPrintable(errors));
        QCOMPARE(QDir(root->filePath("tmp")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }

    void a_stand_in_that_cannot_start_is_reported() {
        start({{"FAIL", "1"}});
        QVERIFY(script.waitForFinished(20000));
        QCOMPARE(script.exitCode(), 1);
        const QString errors = QString::fromUtf8(script.readAllStandardError());
        QVERIFY2(errors.contains("quorvane-standin: Cannot listen on 127.0.0.1:8443") &&
                     errors.contains("The stand-in service did not start."),
                 qPrintable(errors));
        QVERIFY(!script.readAllStandardOutput().contains("Quorvane Application"));
        QCOMPARE(QDir(root->filePath("tmp")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }

    // What holds the port is named, with the way to stop it, in one line; nothing else starts.
    void another_program_on_the_port_stops_the_run() {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost));
        start({{"IN_USE", QString::number(holder.serverPort())}});
        QVERIFY(script.waitForFinished(20000));
        QCOMPARE(script.exitCode(), 1);
        const QString errors = QString::fromUtf8(script.readAllStandardError());
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const QRegularExpression named(
            QStringLiteral("^The port %1 on 127\\.0\\.0\\.1 is in use by .*test_start_script.*"
                           "\\(process %2\\); stop it with: kill %2\n$")
                .arg(holder.serverPort())
                .arg(pid));
        QVERIFY2(named.match(errors).hasMatch(), qPrintable(errors));
        QVERIFY(!script.readAllStandardOutput().contains("Quorvane Application"));
    }

    // A stand-in of the same build already on the port (a run killed before it could stop its
    // own) is used, and left running when the program ends.
    void a_running_stand_in_of_this_build_is_used() {
        const QString standin_path = root->filePath("bin/quorvane-standin");
        QVERIFY(QFile::remove(standin_path));
        QVERIFY(
            QFile::copy(QDir(test_paths::output_dir).filePath("quorvane-standin"), standin_path));
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, quint16(QUORVANE_STANDIN_PORT)))
            QSKIP("The stand-in's port is held by another program");
        probe.close();
        QProcess running;
        children_of_test::tie(running);
        running.start(standin_path, {"--data", root->filePath("running-data")});
        QVERIFY(running.waitForReadyRead(60000));
        QVERIFY(running.readLine().startsWith("quorvane-standin listening on"));

        start();
        QVERIFY(read_until("^Quorvane uses the stand-in service already running"));
        QVERIFY2(
            printed.contains(
                QStringLiteral("(process %1); stop it with: kill %1").arg(running.processId())),
            qPrintable(printed));
        QVERIFY(!printed.contains("Demo password"));
        const qint64 program = program_pid(0);
        QVERIFY(window_visible(program));
        ::kill(pid_t(program), SIGKILL);
        QVERIFY(script.waitForFinished(20000));
        QVERIFY(alive(running.processId()));
        running.terminate();
        QVERIFY(running.waitForFinished(10000));
    }

private:
    void start(const QList<std::pair<QString, QString>>& extra = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The program draws on the virtual display, where its window can be found.
        environment.remove("QT_QPA_PLATFORM");
        environment.insert("TMPDIR", root->filePath("tmp"));
        environment.insert("PASSWORD", demo_password);
        environment.insert("QUORVANE_TEST_PID",
                           QString::number(QCoreApplication::applicationPid()));
        for (const auto& [name, value] : extra)
            environment.insert(name, value);
        script.setProcessEnvironment(environment);
        children_of_test::tie(script);
        script.start("bash", {QStringLiteral(QUORVANE_SCRIPTS_DIR "/start.sh"),
                              root->filePath("bin"), root->filePath("data")});
        QVERIFY(script.waitForStarted(10000));
    }

    // Reads the script's output until a line matches pattern; false when none came in 60 s.
    bool read_until(const QString& pattern) {
        const QRegularExpression wanted(pattern, QRegularExpression::MultilineOption);
        const QDeadlineTimer deadline(60000);
        while (!wanted.match(printed).hasMatch()) {
            if (deadline.hasExpired() || !script.waitForReadyRead(int(deadline.remainingTime())))
                return false;
            printed += QString::fromUtf8(script.readAllStandardOutput());
        }
        return true;
    }

    qint64 standin_pid() const {
        return QRegularExpression("\\(process (\\d+)\\)").match(printed).captured(1).toLongLong();
    }

    qint64 program_pid(qint64 standin) const {
        for (const qint64 child : children_of(script.processId()))
            if (child != standin)
                return child;
        return 0;
    }

    std::unique_ptr<QTemporaryDir> root;
    QProcess script;
    QString printed;
};

QTEST_GUILESS_MAIN(TestStartScript)
#include "test_start_script.moc"
