#pragma once

#include <QLoggingCategory>
#include <QSslConfiguration>
#include <QString>

// Why a certificate authority or a server is not trusted: "quorvane.tls", warnings on by default.
Q_DECLARE_LOGGING_CATEGORY(tls_log)

// The extra certificate authority of every request: the one the build was configured with
// (QUORVANE_CA_FILE), wherever the program runs; when it names none, the build's own, the
// stand-in's, for code that runs from the build's output folder (BuildFolder), and none for an
// installed program.
QString default_extra_ca_file();

// The extra authority file that may be trusted, as its links lead: extra_ca_file when it exists
// and nobody but root and the user running the program could change it (ProtectedPath). Else
// the empty text; for a file others could change, the code says so, once, under the logging
// category "quorvane.tls": once for each library or program that holds it (the activities
// library and talvern each report for the exchanges they make).
QString checked_extra_ca_file(const QString& extra_ca_file = default_extra_ca_file());

// TLS settings for every request the program makes: peers are always verified, against the
// system's trusted roots and, beside them, the extra certificate authority in extra_ca_file when
// checked_extra_ca_file keeps it; else against the system's roots alone.
//
// The system's roots are the platform's store, which Qt's TLS backend reads as OpenSSL does:
// only the roots a handshake asks for, by their hashed names in the store's folders. Where
// OpenSSL's standard SSL_CERT_FILE or SSL_CERT_DIR names more than OpenSSL's own default (which
// is that store), the roots they name are read whole instead, once per process, by its first
// request.
QSslConfiguration trusted_tls_configuration(const QString& extra_ca_file = default_extra_ca_file());
