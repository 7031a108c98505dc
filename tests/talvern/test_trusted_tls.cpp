#include "ChildrenOfTest.h"
#include "SyncRequest.h"
#include "TestHttpsServer.h"
#include "TestPaths.h"
#include "TrustedTls.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <memory>

#include <openssl/x509.h>

using Certificate = TestHttpsServer::Certificate;

namespace {

// The test runs itself again with a system store of its own, named through OpenSSL's standard
// variables or seen in the platform store's place in a mount namespace of the copy's own, so the
// machine's store is never touched. The copy reports what it trusted.
const QString trust_probe_option = QStringLiteral("--probe");
// Or asks three times for the configuration with an extra authority file, and reports nothing.
const QString configure_thrice_option = QStringLiteral("--configure-thrice");

// What the copy uses: the configuration with an extra authority file, or the proxy client.
const QString probe_through_client = QStringLiteral("client");
// Or the build's authority, after the system's store has been removed.
const QString probe_after_the_store_is_removed = QStringLiteral("store removed after start");
// Or the build's authority, after the platform's store has gained the private root.
const QString probe_root_added_after_start = QStringLiteral("root added after start");

// The folder where Qt's TLS backend looks up the platform's roots by their hashed names.
const QString platform_store_folder = QStringLiteral("/etc/ssl/certs");

// A store folder as the platform keeps it: each root beside a link under its hashed name.
bool make_store_folder(const QString& folder) {
    QProcess rehash;
    children_of_test::tie(rehash);
    rehash.start("openssl", {"rehash", folder});
    return rehash.waitForFinished(30000) && rehash.exitCode() == 0;
}

bool handshake_succeeds(const QString& url, const QString& extra_ca_file) {
    QNetworkRequest request{QUrl(url)};
    request.setSslConfiguration(trusted_tls_configuration(extra_ca_file));
    request.setTransferTimeout(10000);
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

bool client_gets_through(const QString& url) {
    const Json result = send_message_sync(url, "Hello", 10);
    return !QString::fromStdString(result.value("error", "")).startsWith("Request failed");
}

// What a request finds when the system's store went away after start: nothing was read before.
bool handshake_after_the_store_is_removed(const QString& url) {
    QFile::remove(qEnvironmentVariable("SSL_CERT_FILE"));
    return handshake_succeeds(url, test_paths::ca_file);
}

// What a request finds when the platform's store gained the private root after start.
bool handshake_after_the_store_gains_the_root(const QString& url) {
    return QFile::copy(test_paths::private_root, platform_store_folder + "/private-root.pem") &&
           make_store_folder(platform_store_folder) && handshake_succeeds(url, test_paths::ca_file);
}

int configure_thrice(const QString& extra_ca_file) {
    for (int time = 0; time < 3; ++time)
        trusted_tls_configuration(extra_ca_file);
    return 0;
}

int run_trust_probe(const QString& url, const QString& extra_ca_file) {
    QTextStream out(stdout);
    if (extra_ca_file == probe_root_added_after_start)
        out << (handshake_after_the_store_gains_the_root(url) ? "accepted" : "refused");
    else if (extra_ca_file == probe_after_the_store_is_removed)
        out << (handshake_after_the_store_is_removed(url) ? "accepted" : "refused");
    else if (extra_ca_file == probe_through_client)
        out << (client_gets_through(url) ? "accepted" : "refused");
    else
        out << (handshake_succeeds(url, extra_ca_file) ? "accepted" : "refused");
    return 0;
}

// Runs the probe in a copy of this test whose system store is what environment names or, when
// store_folder is given, the platform's store with that folder in its place, in a mount
// namespace of the probe's own. The copy is this program, or program when one is given.
QString probe_outcome(const QProcessEnvironment& environment, const QString& url,
                      const QString& extra_ca_file, const QString& store_folder = QString(),
                      const QString& program = QString()) {
    QProcess probe;
    children_of_test::tie(probe);
    probe.setProcessEnvironment(environment);
    const QStringList arguments{program.isEmpty() ? QCoreApplication::applicationFilePath()
                                                  : program,
                                trust_probe_option, url, extra_ca_file};
    if (store_folder.isEmpty())
        probe.start(arguments.first(), arguments.mid(1));
    else
        probe.start("unshare", QStringList{"--map-root-user", "--mount", "sh", "-c",
                                           "mount --bind \"$0\" \"$1\" && shift && exec \"$@\"",
                                           store_folder, platform_store_folder} +
                                   arguments);
    if (!probe.waitForFinished(30000))
        return QStringLiteral("probe did not end");
    return QString::fromUtf8(probe.readAllStandardOutput());
}

// This environment without OpenSSL's variables, so that the platform's store is used.
QProcessEnvironment platform_store_environment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("SSL_CERT_FILE");
    environment.remove("SSL_CERT_DIR");
    return environment;
}

// The same with OpenSSL's variables naming OpenSSL's own defaults, as some systems set them.
QProcessEnvironment defaults_named_environment() {
    QProcessEnvironment environment = platform_store_environment();
    environment.insert("SSL_CERT_DIR", X509_get_default_cert_dir());
    environment.insert("SSL_CERT_FILE", X509_get_default_cert_file());
    return environment;
}

// OpenSSL's default bundle is a file of the platform store's folder; its name there, or the
// empty text where it lies elsewhere.
QString default_bundle_name() {
    const QFileInfo bundle(QFileInfo(X509_get_default_cert_file()).canonicalFilePath());
    return bundle.absolutePath() == QFileInfo(platform_store_folder).canonicalFilePath()
               ? bundle.fileName()
               : QString();
}

// Why a probe cannot see a platform store of its own; the empty text when it can.
QString why_the_store_cannot_be_replaced() {
    QProcess probe;
    children_of_test::tie(probe);
    probe.start("unshare", {"--map-root-user", "--mount", "sh", "-c", "mount --bind /tmp \"$0\"",
                            platform_store_folder});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        return QStringLiteral("this machine lets no process put a folder in the platform "
                              "store's place");
    if (default_bundle_name().isEmpty())
        return QStringLiteral("OpenSSL's default bundle lies outside the platform store's folder");
    return QString();
}

// A platform store in folder: the roots of files, each also in the default bundle's place.
bool make_platform_store(const QString& folder, const QStringList& files) {
    QByteArray bundle;
    for (const QString& file : files) {
        QFile root(file);
        if (!root.open(QIODevice::ReadOnly) ||
            !QFile::copy(file, QDir(folder).filePath(QFileInfo(file).fileName())))
            return false;
        bundle += root.readAll();
    }
    QFile bundle_file(QDir(folder).filePath(default_bundle_name()));
    return bundle_file.open(QIODevice::WriteOnly) && bundle_file.write(bundle) == bundle.size() &&
           make_store_folder(folder);
}

// The private root named by SSL_CERT_FILE or SSL_CERT_DIR, or in SSL_CERT_DIR while
// SSL_CERT_FILE names another root; the machine's platform store; or a platform store that holds
// the private root alone, unnamed or named by OpenSSL's variables as OpenSSL's defaults.
enum class SystemStore {
    PrivateRootFile,
    PrivateRootFolder,
    PrivateRootFolderBesideFile,
    Platform,
    PrivateRootPlatform,
    PrivateRootPlatformNamed
};

} // namespace

Q_DECLARE_METATYPE(Certificate)
Q_DECLARE_METATYPE(SystemStore)

class TestTrustedTls : public QObject {
    Q_OBJECT

private slots:
    // Copies of the build's authority that others can change, in the test's own home.
    void initTestCase() {
        QVERIFY(authorities_.isValid());
        const QDir folder(authorities_.path());
        QVERIFY(folder.mkdir("open-file") && folder.mkdir("open-folder"));
        QVERIFY(QFile::copy(test_paths::ca_file, open_file()));
        QVERIFY(QFile::copy(test_paths::ca_file, in_open_folder()));
        QVERIFY(QFile(open_file())
                    .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                    QFile::WriteOther));
        QVERIFY(QFile(folder.filePath("open-folder"))
                    .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    }

    void trust_data() {
        QTest::addColumn<Certificate>("server_certificate");
        QTest::addColumn<SystemStore>("store");
        QTest::addColumn<QString>("extra_ca_file");
        QTest::addColumn<QString>("outcome");
        const QString build_ca = test_paths::ca_file;
        const QString missing = "/nonexistent/extra-ca.pem";
        const auto file = SystemStore::PrivateRootFile;
        QTest::newRow("root in SSL_CERT_FILE")
            << Certificate::PrivateRoot << file << build_ca << "accepted";
        QTest::newRow("root in SSL_CERT_DIR")
            << Certificate::PrivateRoot << SystemStore::PrivateRootFolder << build_ca << "accepted";
        QTest::newRow("root in SSL_CERT_DIR beside SSL_CERT_FILE")
            << Certificate::PrivateRoot << SystemStore::PrivateRootFolderBesideFile << build_ca
            << "accepted";
        QTest::newRow("extra authority beside the system's roots")
            << Certificate::Trusted << file << build_ca << "accepted";
        QTest::newRow("missing extra file keeps the system's roots")
            << Certificate::PrivateRoot << file << missing << "accepted";
        QTest::newRow("missing extra file trusts nothing more")
            << Certificate::Trusted << file << missing << "refused";
        QTest::newRow("unknown root") << Certificate::Untrusted << file << build_ca << "refused";
        QTest::newRow("extra file writable by others")
            << Certificate::Trusted << file << open_file() << "refused";
        QTest::newRow("extra file in a folder writable by others")
            << Certificate::Trusted << file << in_open_folder() << "refused";
        QTest::newRow("system's roots beside an extra file writable by others")
            << Certificate::PrivateRoot << file << open_file() << "accepted";
        QTest::newRow("root unknown to the platform's store")
            << Certificate::PrivateRoot << SystemStore::Platform << build_ca << "refused";
        // Roots the platform's store holds are trusted beside the extra authority: adding it
        // must not switch off their loading on demand.
        const auto platform = SystemStore::PrivateRootPlatform;
        QTest::newRow("root in the platform's store")
            << Certificate::PrivateRoot << platform << build_ca << "accepted";
        QTest::newRow("extra authority beside the platform's store")
            << Certificate::Trusted << platform << build_ca << "accepted";
        QTest::newRow("missing extra file keeps the platform's store")
            << Certificate::PrivateRoot << platform << missing << "accepted";
        QTest::newRow("unknown root beside the platform's store")
            << Certificate::Untrusted << platform << build_ca << "refused";
        QTest::newRow("proxy client trusts the platform's store")
            << Certificate::PrivateRoot << platform << probe_through_client << "accepted";
        const auto named = SystemStore::PrivateRootPlatformNamed;
        QTest::newRow("root in the platform's store named as the default")
            << Certificate::PrivateRoot << named << build_ca << "accepted";
        QTest::newRow("unknown root beside the platform's store named as the default")
            << Certificate::Untrusted << named << build_ca << "refused";
        QTest::newRow("proxy client trusts the system's roots")
            << Certificate::PrivateRoot << file << probe_through_client << "accepted";
        QTest::newRow("roots read by the first request")
            << Certificate::PrivateRoot << file << probe_after_the_store_is_removed << "refused";
    }
    void trust() {
        QFETCH(Certificate, server_certificate);
        QFETCH(SystemStore, store);
        QFETCH(QString, extra_ca_file);
        QFETCH(QString, outcome);
        TestHttpsServer server(server_certificate);
        server.set_reply({200, "{}"});
        QTemporaryDir folder;
        QVERIFY(QFile::copy(test_paths::private_root, folder.filePath("root.pem")));

        QProcessEnvironment environment = platform_store_environment();
        if (store == SystemStore::PrivateRootFile)
            environment.insert("SSL_CERT_FILE", folder.filePath("root.pem"));
        if (store == SystemStore::PrivateRootFolder ||
            store == SystemStore::PrivateRootFolderBesideFile)
            environment.insert("SSL_CERT_DIR", folder.path());
        if (store == SystemStore::PrivateRootFolderBesideFile)
            environment.insert("SSL_CERT_FILE", test_paths::ca_file);
        QString store_folder;
        if (store == SystemStore::PrivateRootPlatform ||
            store == SystemStore::PrivateRootPlatformNamed) {
            if (const QString why = why_the_store_cannot_be_replaced(); !why.isEmpty())
                QSKIP(qPrintable(why));
            QTemporaryDir platform_store;
            QVERIFY(make_platform_store(platform_store.path(), {test_paths::private_root}));
            store_folder = platform_store.path();
            if (store == SystemStore::PrivateRootPlatformNamed)
                environment = defaults_named_environment();
            // The folder lives until the probe has ended.
            QCOMPARE(probe_outcome(environment, server.url("/api/gemini-proxy"), extra_ca_file,
                                   store_folder),
                     outcome);
            return;
        }
        QCOMPARE(probe_outcome(environment, server.url("/api/gemini-proxy"), extra_ca_file),
                 outcome);
    }

    // The platform's roots are looked up as a handshake asks for them, not read whole at start:
    // a root the store gains after start is trusted.
    void platform_roots_are_looked_up_when_asked_for_data() {
        QTest::addColumn<bool>("defaults_named");
        QTest::newRow("OpenSSL's variables unset") << false;
        QTest::newRow("OpenSSL's variables naming its defaults") << true;
    }
    void platform_roots_are_looked_up_when_asked_for() {
        QFETCH(bool, defaults_named);
        if (const QString why = why_the_store_cannot_be_replaced(); !why.isEmpty())
            QSKIP(qPrintable(why));
        TestHttpsServer server(Certificate::PrivateRoot);
        server.set_reply({200, "{}"});
        // Another root, so that the store is one of hashed names from the start.
        QTemporaryDir platform_store;
        QVERIFY(make_platform_store(platform_store.path(), {test_paths::untrusted_certificate}));
        QCOMPARE(probe_outcome(defaults_named ? defaults_named_environment()
                                              : platform_store_environment(),
                               server.url("/api/gemini-proxy"), probe_root_added_after_start,
                               platform_store.path()),
                 QString("accepted"));
    }

    // The program says once why it leaves an extra authority out, however often it is asked.
    void unprotected_file_is_reported_once() {
        QProcess probe;
        children_of_test::tie(probe);
        probe.start(QCoreApplication::applicationFilePath(),
                    {configure_thrice_option, in_open_folder()});
        QVERIFY(probe.waitForFinished(30000));
        const QStringList reports =
            QString::fromUtf8(probe.readAllStandardError()).split('\n').filter("is not trusted");
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first(),
                 QString("quorvane.tls: The certificate authority in %1 is not trusted: %2 can be "
                         "written by other users. Only the system's trusted roots are used.")
                     .arg(in_open_folder(), QFileInfo(in_open_folder()).canonicalPath()));
    }

    // The build's own authority, the stand-in's, is trusted by the build's programs where the
    // build made them, and by no copy elsewhere, such as an install, unless the build's link to
    // an authority lies beside it, and then only as any extra authority. Beside the library that
    // sends the requests, wherever the program lies.
    void standin_authority_is_trusted_in_the_build_alone_data() {
        QTest::addColumn<bool>("program_copied");
        QTest::addColumn<bool>("library_copied");
        QTest::addColumn<QString>("linked_authority");
        QTest::addColumn<bool>("copy_writable_by_others");
        QTest::addColumn<QString>("outcome");
        const QString authority = test_paths::ca_file;
        QTest::newRow("in the build's output folder")
            << false << false << QString() << false << "accepted";
        QTest::newRow("copied out of it") << true << true << QString() << false << "refused";
        QTest::newRow("copied beside a link to the authority")
            << true << true << authority << false << "accepted";
        QTest::newRow("copied beside a link to an authority others can write")
            << true << true << open_file() << false << "refused";
        QTest::newRow("copied beside the link into a folder others can write")
            << true << true << authority << true << "refused";
        QTest::newRow("program copied out, its library the build's")
            << true << false << QString() << false << "accepted";
        QTest::newRow("program the build's, its library copied out")
            << false << true << QString() << false << "refused";
    }
    void standin_authority_is_trusted_in_the_build_alone() {
        QFETCH(bool, program_copied);
        QFETCH(bool, library_copied);
        QFETCH(QString, linked_authority);
        QFETCH(bool, copy_writable_by_others);
        QFETCH(QString, outcome);
        TestHttpsServer server(Certificate::Trusted);
        server.set_reply({200, "{}"});
        QTemporaryDir copy(QDir::home().filePath("copy-XXXXXX"));
        QString program;
        if (program_copied) {
            program = copy.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
            QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        }
        // The library that sends the requests, and the program it runs for each request, found
        // beside it.
        if (library_copied)
            for (const QString file : {"libtalvern.so", "quorvane-https-request"})
                QVERIFY(
                    QFile::copy(QDir(test_paths::output_dir).filePath(file), copy.filePath(file)));
        if (!linked_authority.isEmpty())
            QVERIFY(QFile::link(linked_authority, copy.filePath(QUORVANE_BUILD_AUTHORITY_LINK)));
        if (copy_writable_by_others)
            QVERIFY(QFile(copy.path())
                        .setPermissions(QFile(copy.path()).permissions() | QFile::WriteOther |
                                        QFile::ExeOther));
        QTemporaryDir folder;
        QVERIFY(QFile::copy(test_paths::private_root, folder.filePath("root.pem")));
        QProcessEnvironment environment = platform_store_environment();
        environment.insert("SSL_CERT_FILE", folder.filePath("root.pem"));
        environment.insert("LD_LIBRARY_PATH",
                           library_copied ? copy.path() : test_paths::output_dir);
        QCOMPARE(probe_outcome(environment, server.url("/api/gemini-proxy"), probe_through_client,
                               QString(), program),
                 outcome);
    }

private:
    QString open_file() const { return authorities_.filePath("open-file/ca.pem"); }
    QString in_open_folder() const { return authorities_.filePath("open-folder/ca.pem"); }

    QTemporaryDir authorities_{QDir::home().filePath("authorities-XXXXXX")};
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments.at(1) == trust_probe_option)
        return run_trust_probe(arguments.at(2), arguments.at(3));
    if (arguments.size() == 3 && arguments.at(1) == configure_thrice_option)
        return configure_thrice(arguments.at(2));
    TestTrustedTls test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_trusted_tls.moc"
