#pragma once

#include <QSslConfiguration>
#include <QString>

// The extra certificate authority of every request: the one the build was configured with
// (QUORVANE_CA_FILE), wherever the program runs; when it names none, the build's own, the
// stand-in's, for code that runs from the build's output folder (BuildFolder), and none for an
// installed program.
QString default_extra_ca_file();

// TLS settings for every request the program makes: peers are always verified, against the
// system's trusted roots and, beside them, the extra certificate authority in extra_ca_file. A
// missing or empty extra file adds nothing. Nor does one that someone other than root and the
// user running the program could change (ProtectedPath): the program then says so, once, under
// the logging category "quorvane.tls", and trusts the system's roots alone.
//
// The system's roots are the platform's store, which Qt's TLS backend reads as OpenSSL does:
// only the roots a handshake asks for, by their hashed names in the store's folders. Where
// OpenSSL's standard SSL_CERT_FILE or SSL_CERT_DIR names more than OpenSSL's own default (which
// is that store), the roots they name are read whole instead, once per process: in the
// background from load_trusted_roots_in_background, else by the first request.
QSslConfiguration trusted_tls_configuration(const QString& extra_ca_file = default_extra_ca_file());

// Sets up Qt's TLS backend, or reads the roots the environment names, on a thread of Qt's
// global pool, which the application waits for when it ends, so that the first request finds
// them ready; a request made meanwhile waits for this one setting up. Call it once the
// application object exists.
void load_trusted_roots_in_background();
