#include "SyncRequest.h"
#include "TestHttpsServer.h"
#include "TestPaths.h"
#include "TrustedTls.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <memory>

using Certificate = TestHttpsServer::Certificate;

namespace {

// The test runs itself again with a system store of its own, named through OpenSSL's standard
// variables, so the machine's store is never touched. The copy reports what it trusted.
const QString trust_probe_option = QStringLiteral("--probe");

// What the copy uses: the configuration with an extra authority file, or the proxy client.
const QString probe_through_client = QStringLiteral("client");
// Or the build's authority, after the system's store has been removed, with the roots read in
// the background at start or not.
const QString probe_after_background_reading = QStringLiteral("read in the background");
const QString probe_without_background_reading = QStringLiteral("not read in the background");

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

// Adding an authority to Qt's default set would drop the platform's roots it loads on demand.
bool platform_roots_stay_beside(const QString& extra_ca_file) {
    const QList<QSslCertificate> platform = QSslConfiguration::systemCaCertificates();
    const QList<QSslCertificate> trusted =
        trusted_tls_configuration(extra_ca_file).caCertificates();
    const auto is_trusted = [&](const QSslCertificate& root) { return trusted.contains(root); };
    return !platform.isEmpty() && std::all_of(platform.begin(), platform.end(), is_trusted) &&
           is_trusted(QSslCertificate::fromPath(extra_ca_file).value(0));
}

// What a request finds when the system's store went away after start: the roots read then.
bool handshake_after_the_store_is_removed(const QString& url, bool read_in_background) {
    if (read_in_background) {
        load_trusted_roots_in_background();
        QThreadPool::globalInstance()->waitForDone();
    }
    QFile::remove(qEnvironmentVariable("SSL_CERT_FILE"));
    return handshake_succeeds(url, test_paths::ca_file);
}

// An empty url asks whether the platform's roots are all kept.
int run_trust_probe(const QString& url, const QString& extra_ca_file) {
    QTextStream out(stdout);
    if (extra_ca_file == probe_after_background_reading ||
        extra_ca_file == probe_without_background_reading)
        out << (handshake_after_the_store_is_removed(url, extra_ca_file ==
                                                              probe_after_background_reading)
                    ? "accepted"
                    : "refused");
    else if (url.isEmpty())
        out << (platform_roots_stay_beside(extra_ca_file) ? "all kept" : "some dropped");
    else if (extra_ca_file == probe_through_client)
        out << (client_gets_through(url) ? "accepted" : "refused");
    else
        out << (handshake_succeeds(url, extra_ca_file) ? "accepted" : "refused");
    return 0;
}

// Runs the probe in a copy of this test whose system store is what environment names.
QString probe_outcome(const QProcessEnvironment& environment, const QString& url,
                      const QString& extra_ca_file) {
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QCoreApplication::applicationFilePath(), {trust_probe_option, url, extra_ca_file});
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

enum class SystemStore { PrivateRootFile, PrivateRootFolder, Platform };

} // namespace

Q_DECLARE_METATYPE(Certificate)
Q_DECLARE_METATYPE(SystemStore)

class TestTrustedTls : public QObject {
    Q_OBJECT

private slots:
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
        QTest::newRow("extra authority beside the system's roots")
            << Certificate::Trusted << file << build_ca << "accepted";
        QTest::newRow("missing extra file keeps the system's roots")
            << Certificate::PrivateRoot << file << missing << "accepted";
        QTest::newRow("missing extra file trusts nothing more")
            << Certificate::Trusted << file << missing << "refused";
        QTest::newRow("unknown root") << Certificate::Untrusted << file << build_ca << "refused";
        QTest::newRow("root unknown to the platform's store")
            << Certificate::PrivateRoot << SystemStore::Platform << build_ca << "refused";
        QTest::newRow("proxy client trusts the system's roots")
            << Certificate::PrivateRoot << file << probe_through_client << "accepted";
        QTest::newRow("roots read in the background at start")
            << Certificate::PrivateRoot << file << probe_after_background_reading << "accepted";
        QTest::newRow("roots read by the first request")
            << Certificate::PrivateRoot << file << probe_without_background_reading << "refused";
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
        if (store == SystemStore::PrivateRootFolder)
            environment.insert("SSL_CERT_DIR", folder.path());
        QCOMPARE(probe_outcome(environment, server.url("/api/gemini-proxy"), extra_ca_file),
                 outcome);
    }

    void the_platform_roots_stay_beside_the_extra_authority() {
        QCOMPARE(probe_outcome(platform_store_environment(), QString(), test_paths::ca_file),
                 QString("all kept"));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments.at(1) == trust_probe_option)
        return run_trust_probe(arguments.at(2), arguments.at(3));
    TestTrustedTls test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_trusted_tls.moc"
