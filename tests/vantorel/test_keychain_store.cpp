/*
 * Runs KeychainCredentialStore and the dialog's remembered sign-in against a real Secret Service.
 * initTestCase writes a bus configuration into a temporary folder, starts dbus-daemon on it and
 * points this process's session bus at it. It then starts gnome-keyring-daemon with its home, data
 * and runtime folders in the same folder and gives it an unlock password on standard input. Both
 * processes live for the whole run, and init clears the sign-in settings before each slot. Some
 * slots pause the keyring with SIGSTOP and resume it before checking, and the last slot stops it
 * for good, so slot order matters.
 */
#include "ChildrenOfTest.h"
#include "KeychainCredentialStore.h"
#include "RememberedSignIn.h"
#include "SecureLoginDialog.h"
#include "StoreRoundTrip.h"

#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <memory>

#include <signal.h>

namespace {

// The service under which the dialog keeps its key; the remembered sign-in slot opens a store with
// it to read and forget that key.
const QString keychain_service = QStringLiteral("Kestova SecureLogin");

// A session bus without service activation, so nothing but the daemon started here answers.
QString bus_configuration(const QString& socket) {
    return QStringLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path=%1</listen>"
               "<auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n")
        .arg(socket);
}

void stop_process(QProcess& process) {
    // A process that is not running is left alone, so stopping the keyring again after the last
    // slot returns at once.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // Five seconds are given for a clean exit before the process is killed.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Counts the keychain jobs that go, as their deferred deletion reaches them.
class JobDeletions : public QObject {
public:
    JobDeletions() { qApp->installEventFilter(this); }
    ~JobDeletions() override { qApp->removeEventFilter(this); }
    int count = 0;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The bool adds 0 or 1, so each job counted exactly when its deferred delete event is
        // seen.
        count += event->type() == QEvent::DeferredDelete && qobject_cast<QKeychain::Job*>(watched);
        // Returning false lets every event through untouched.
        return false;
    }
};

// Starts a timer as the first keychain job of a call gets its first event: by then the call's
// own time limit runs.
class TimerAtFirstJob : public QObject {
public:
    explicit TimerAtFirstJob(QTimer& timer)
        : timer_(timer) {
        qApp->installEventFilter(this);
    }
    ~TimerAtFirstJob() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent*) override {
        if (qobject_cast<QKeychain::Job*>(watched)) {
            // The filter is removed at the first job event, so the timer is started exactly once.
            qApp->removeEventFilter(this);
            timer_.start();
        }
        return false;
    }

private:
    QTimer& timer_;
};

std::unique_ptr<QSettings> sign_in_settings() {
    // These must name the same settings the dialog writes, since slots read and clear the
    // remembered sign-in here.
    return std::make_unique<QSettings>(QStringLiteral("Kestova"), QStringLiteral("SecureLogin"));
}

} // namespace

// Against a real Secret Service: a private D-Bus session with gnome-keyring-daemon, unlocked
// with a throw-away password, in a folder of its own.
class TestKeychainStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        const QString bus_socket = folder.filePath("bus");
        QFile configuration(folder.filePath("bus.conf"));
        QVERIFY(configuration.open(QIODevice::WriteOnly));
        configuration.write(bus_configuration(bus_socket).toUtf8());
        configuration.close();

        children_of_test::tie(bus);
        // --print-address=1 writes the bus address to standard output, whose first line is read
        // below.
        bus.start(QStringLiteral("/usr/bin/dbus-daemon"),
                  {"--nofork", "--print-address=1", "--config-file=" + configuration.fileName()});
        QVERIFY2(bus.waitForStarted(5000), "dbus-daemon (package dbus-daemon) does not start");
        QVERIFY(bus.waitForReadyRead(10000));
        const QByteArray address = bus.readLine().trimmed();
        QVERIFY(address.startsWith("unix:path="));
        // This must be set before this process first uses the session bus, since Qt connects it
        // from this variable on first use.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        QVERIFY(QDir(folder.path()).mkpath("data") && QDir(folder.path()).mkpath("runtime"));
        // Only the owner may use the runtime folder.
        QFile::setPermissions(folder.filePath("runtime"), QFileDevice::ReadOwner |
                                                              QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(address));
        environment.insert("HOME", folder.path());
        environment.insert("XDG_DATA_HOME", folder.filePath("data"));
        environment.insert("XDG_RUNTIME_DIR", folder.filePath("runtime"));
        keyring.setProcessEnvironment(environment);
        // Merged channels keep the daemon's messages in one stream.
        keyring.setProcessChannelMode(QProcess::MergedChannels);
        children_of_test::tie(keyring);
        keyring.start(QStringLiteral("/usr/bin/gnome-keyring-daemon"),
                      {"--foreground", "--unlock", "--components=secrets"});
        QVERIFY2(keyring.waitForStarted(5000), "gnome-keyring-daemon does not start");
        // The unlock password is written, then the write channel is closed so the daemon sees the
        // end of its input.
        keyring.write("throw-away-test-password");
        keyring.closeWriteChannel();
        QVERIFY2(wait_for_secret_service(), "the Secret Service did not come up");
    }

    void cleanupTestCase() {
        stop_process(keyring);
        stop_process(bus);
    }

    // Each slot starts with no remembered sign-in left by the one before.
    void init() { sign_in_settings()->clear(); }

    void secrets_round_trip() {
        KeychainCredentialStore store(QStringLiteral("Quorvane test"));
        // Uses a service name of its own, apart from the dialog's.
        check_store_round_trip(store);
    }

    void remembered_sign_in_keeps_its_key_in_the_keychain() {
        {
            SecureLoginDialog dialog(QStringLiteral("https://b.test/"));
            dialog.email_input->setText(QStringLiteral("me@example.com"));
            dialog.password_input->setText(QStringLiteral("Keychain1!"));
            dialog.remember_checkbox->setChecked(true);
            // A success reply is handed straight to the dialog, so no server is needed. The dialog
            // is destroyed when the block ends.
            dialog.handle_secure_login_response({{"success", true}});
        }
        const QString sealed = sign_in_settings()->value("encrypted_password").toString();
        // The settings hold only a sealed password, and the key that opens it is in the keychain,
        // 32 bytes long.
        QVERIFY(RememberedSignIn::is_sealed(sealed));
        KeychainCredentialStore store(keychain_service);
        QCOMPARE(store.read("remembered-sign-in-key").value.size(), 32);

        // A new dialog fills in the password and sets the checkbox from the stored values.
        SecureLoginDialog next(QStringLiteral("https://b.test/"));
        QCOMPARE(next.password_input->text(), QStringLiteral("Keychain1!"));
        QVERIFY(next.remember_checkbox->isChecked());

        // Without the key in the keychain the stored values are useless.
        QCOMPARE(store.forget("remembered-sign-in-key").outcome, CredentialStore::Outcome::Done);
        // With the key forgotten, a new dialog restores neither the password nor the checkbox.
        SecureLoginDialog keyless(QStringLiteral("https://b.test/"));
        QVERIFY(keyless.password_input->text().isEmpty());
        QVERIFY(!keyless.remember_checkbox->isChecked());
    }

    // A keychain that does not answer in time fails the call; its job, left behind, goes once
    // the answer comes.
    void a_late_answer_leaves_nothing_behind() {
        JobDeletions deletions;
        // A 300 ms limit, so the frozen keyring surely exceeds it.
        KeychainCredentialStore store(QStringLiteral("Quorvane test"),
                                      std::chrono::milliseconds(300));
        ::kill(pid_t(keyring.processId()), SIGSTOP);
        const CredentialStore::Answer answer = store.read("late");
        ::kill(pid_t(keyring.processId()), SIGCONT);
        QCOMPARE(answer.outcome, CredentialStore::Outcome::Failed);
        QCOMPARE(answer.error, QStringLiteral("The keychain did not answer in time"));
        // The job left behind is deleted once the resumed keyring answers; up to 30 seconds are
        // allowed for that.
        QTRY_COMPARE_WITH_TIMEOUT(deletions.count, 1, 30000);
    }

    // The program's store gives a keychain ten seconds: a keychain let go by a ten-second timer
    // started after the call's own comes too late. Both are coarse timers, so Qt rounds them
    // alike and the call's, started first, ends first.
    void the_programs_store_waits_ten_seconds() {
        JobDeletions deletions;
        const std::shared_ptr<CredentialStore> store = CredentialStore::platform();
        QTimer let_go;
        let_go.setSingleShot(true);
        let_go.setTimerType(Qt::CoarseTimer);
        let_go.setInterval(std::chrono::seconds(10));
        // When let_go fires, the keyring is resumed. If the store waited longer than its own ten
        // seconds, the answer would come in time and the read would not fail.
        connect(&let_go, &QTimer::timeout, this,
                [&] { ::kill(pid_t(keyring.processId()), SIGCONT); });
        ::kill(pid_t(keyring.processId()), SIGSTOP);
        CredentialStore::Answer answer;
        {
            // The helper lives only for the read, so its filter is gone afterwards.
            const TimerAtFirstJob start(let_go);
            answer = store->read("late");
        }
        // Stopped so it cannot fire after the slot; the keyring is resumed here in any case.
        let_go.stop();
        ::kill(pid_t(keyring.processId()), SIGCONT);
        QCOMPARE(answer.error, QStringLiteral("The keychain did not answer in time"));
        QCOMPARE(answer.outcome, CredentialStore::Outcome::Failed);
        QTRY_COMPARE_WITH_TIMEOUT(deletions.count, 1, 30000);
    }

    // Runs last: it stops the Secret Service.
    void without_secret_service_nothing_readable_is_written() {
        // With the keyring gone, the dialog must not fall back to writing the password or e-mail
        // into the settings.
        stop_process(keyring);
        {
            SecureLoginDialog dialog(QStringLiteral("https://b.test/"));
            dialog.email_input->setText(QStringLiteral("me@example.com"));
            dialog.password_input->setText(QStringLiteral("Unguarded1!"));
            dialog.remember_checkbox->setChecked(true);
            dialog.handle_secure_login_response({{"success", true}});
        }
        const auto settings = sign_in_settings();
        QVERIFY(!settings->contains("encrypted_password"));
        QVERIFY(!settings->contains("encrypted_email"));
        SecureLoginDialog next(QStringLiteral("https://b.test/"));
        // With nothing stored, a new dialog starts unremembered.
        QVERIFY(!next.remember_checkbox->isChecked());
    }

private:
    // The Secret Service answers once its name is on the bus: it is waited for, then tried.
    bool wait_for_secret_service() {
        const QString name = QStringLiteral("org.freedesktop.secrets");
        const QDBusConnection session = QDBusConnection::sessionBus();
        QDBusServiceWatcher watcher(name, session, QDBusServiceWatcher::WatchForRegistration);
        QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
        // A name already registered before the watcher existed is not waited for; otherwise up to
        // 60 seconds are allowed.
        if (!session.interface()->isServiceRegistered(name) && !registered.wait(60000))
            return false;
        // A write and a forget must both succeed before the service counts as ready.
        KeychainCredentialStore probe(QStringLiteral("Quorvane test"));
        return probe.write("probe", "1").outcome == CredentialStore::Outcome::Done &&
               probe.forget("probe").outcome == CredentialStore::Outcome::Done;
    }

    // Holds the bus socket and configuration and the keyring's home, data and runtime folders.
    QTemporaryDir folder;
    QProcess bus;
    QProcess keyring;
};

QTEST_MAIN(TestKeychainStore)
#include "test_keychain_store.moc"
