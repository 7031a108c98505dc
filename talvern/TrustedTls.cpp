#include "TrustedTls.h"

#include <QDir>
#include <QSet>
#include <QSslCertificate>
#include <QThreadPool>

namespace {

QList<QSslCertificate> certificates_in_folders(const QString& folders) {
    QList<QSslCertificate> certificates;
    for (const QString& folder : folders.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        certificates +=
            QSslCertificate::fromPath(QDir(folder).filePath(QStringLiteral("*")), QSsl::Pem,
                                      QSslCertificate::PatternSyntax::Wildcard);
    return certificates;
}

// A folder of roots often holds a bundle of them as well.
QList<QSslCertificate> without_repeats(const QList<QSslCertificate>& certificates) {
    QList<QSslCertificate> kept;
    QSet<QSslCertificate> seen;
    for (const QSslCertificate& certificate : certificates)
        if (!seen.contains(certificate)) {
            seen.insert(certificate);
            kept.append(certificate);
        }
    return kept;
}

// As OpenSSL reads them: SSL_CERT_DIR takes the place of the store's folders, and the file of
// SSL_CERT_FILE comes beside them.
QList<QSslCertificate> load_system_roots() {
    const QString folders = qEnvironmentVariable("SSL_CERT_DIR");
    const QString file = qEnvironmentVariable("SSL_CERT_FILE");
    QList<QSslCertificate> roots = folders.isEmpty() ? QSslConfiguration::systemCaCertificates()
                                                     : certificates_in_folders(folders);
    if (!file.isEmpty())
        roots += QSslCertificate::fromPath(file);
    return without_repeats(roots);
}

const QList<QSslCertificate>& system_roots() {
    static const QList<QSslCertificate> roots = load_system_roots();
    return roots;
}

} // namespace

void load_trusted_roots_in_background() {
    QThreadPool::globalInstance()->start([] {
        // Nothing may leave the pool's thread; a failed reading is met again by the first
        // request, which reports it.
        try {
            system_roots();
        } catch (...) {
        }
    });
}

QSslConfiguration trusted_tls_configuration(const QString& extra_ca_file) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Adding to the default set would switch off Qt's loading of the system's roots on demand,
    // so the whole set is given: the system's roots and the extra authority.
    QList<QSslCertificate> roots = system_roots();
    if (!extra_ca_file.isEmpty())
        roots += QSslCertificate::fromPath(extra_ca_file);
    configuration.setCaCertificates(roots);
    return configuration;
}
