#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

// TLS settings for every request the program makes: peers are always verified, against the
// system's roots and the extra certificate authority that the build names (the stand-in's).
inline QSslConfiguration trusted_tls_configuration() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString extra_ca = QStringLiteral(QUORVANE_CA_FILE);
    if (!extra_ca.isEmpty())
        configuration.addCaCertificates(QSslCertificate::fromPath(extra_ca));
    return configuration;
}
