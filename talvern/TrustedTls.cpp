#include "TrustedTls.h"

#include "BuildFolder.h"
#include "ProtectedPath.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSslCertificate>

#include <atomic>

#include <openssl/x509.h>

#include <unistd.h>

Q_LOGGING_CATEGORY(tls_log, "quorvane.tls")

namespace {

// Each library and program that holds this file has a flag of its own, whatever its symbols'
// visibility or binding: one shared through the loader would silently split under
// -fvisibility=hidden or -Bsymbolic.
std::atomic<bool> unprotected_file_reported{false};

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

// The value of OpenSSL's variable, or the empty text when it names no more than OpenSSL's own
// default, which is the platform's store, the one Qt's backend reads: a list of folders names
// it when each of them is that folder.
QString named_beyond_default(const char* variable, const char* default_path) {
    const QString named = qEnvironmentVariable(variable);
    const QString platform = QFileInfo(QString::fromLocal8Bit(default_path)).canonicalFilePath();
    for (const QString& path : named.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (platform.isEmpty() || QFileInfo(path).canonicalFilePath() != platform)
            return named;
    return QString();
}

QString named_folders() {
    return named_beyond_default(X509_get_default_cert_dir_env(), X509_get_default_cert_dir());
}

QString named_file() {
    return named_beyond_default(X509_get_default_cert_file_env(), X509_get_default_cert_file());
}

bool roots_named_by_environment() {
    return !named_folders().isEmpty() || !named_file().isEmpty();
}

// As OpenSSL reads them: SSL_CERT_DIR takes the place of the store's folders, and the file of
// SSL_CERT_FILE comes beside them.
QList<QSslCertificate> load_environment_roots() {
    const QString folders = named_folders();
    const QString file = named_file();
    QList<QSslCertificate> roots = folders.isEmpty() ? QSslConfiguration::systemCaCertificates()
                                                     : certificates_in_folders(folders);
    if (!file.isEmpty())
        roots += QSslCertificate::fromPath(file);
    return without_repeats(roots);
}

const QList<QSslCertificate>& environment_roots() {
    static const QList<QSslCertificate> roots = load_environment_roots();
    return roots;
}

} // namespace

QString default_extra_ca_file() {
    const QString configured = QStringLiteral(QUORVANE_CA_FILE);
    if (!configured.isEmpty())
        return configured;
    return BuildFolder::holds_running_code() ? BuildFolder::standin_authority_file() : QString();
}

QString checked_extra_ca_file(const QString& file) {
    if (file.isEmpty() || !QFileInfo::exists(file))
        return QString();
    const QString why = ProtectedPath::why_others_can_change(file, ::geteuid());
    if (why.isEmpty())
        return QFileInfo(file).canonicalFilePath();
    if (!unprotected_file_reported.exchange(true))
        qCWarning(tls_log).noquote()
            << QStringLiteral("The certificate authority in %1 is not trusted: %2. Only the "
                              "system's trusted roots are used.")
                   .arg(file, why);
    return QString();
}

QSslConfiguration trusted_tls_configuration(const QString& extra_ca_file) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // A whole set given switches off the loading of the platform's roots on demand.
    if (roots_named_by_environment())
        configuration.setCaCertificates(environment_roots());
    // Added as a file, unlike a list of certificates, the extra authority leaves that loading
    // on.
    if (const QString file = checked_extra_ca_file(extra_ca_file); !file.isEmpty())
        configuration.addCaCertificates(file);
    return configuration;
}
