#pragma once

#include "TestPaths.h"

#include <QByteArray>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

// An event-driven TLS connection to the stand-in from a chosen loopback address, trusting the
// build's CA only: sends its bytes once encrypted and keeps all it receives. Many can be open at
// once on one thread; tests wait on their state with QTRY_*.
class StandinPeer {
public:
    StandinPeer(int port, const QString& from, const QByteArray& sent) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(QSslCertificate::fromPath(test_paths::ca_file));
        socket_.setSslConfiguration(configuration);
        QObject::connect(&socket_, &QSslSocket::encrypted, &socket_, [this, sent] {
            encrypted_ = true;
            socket_.write(sent);
        });
        QObject::connect(&socket_, &QSslSocket::readyRead, &socket_,
                         [this] { received_ += socket_.readAll(); });
        QObject::connect(&socket_, &QAbstractSocket::disconnected, &socket_,
                         [this] { closed_ = true; });
        QObject::connect(&socket_, &QAbstractSocket::errorOccurred, &socket_,
                         [this] { closed_ = true; });
        socket_.bind(QHostAddress(from), 0);
        socket_.connectToHostEncrypted("127.0.0.1", quint16(port));
    }

    void send(const QByteArray& bytes) { socket_.write(bytes); }
    // The handshake was made, whatever came after it.
    bool was_encrypted() const { return encrypted_; }
    // The stand-in closed the connection or it failed.
    bool closed() const { return closed_; }
    const QByteArray& received() const { return received_; }
    // Whether a whole reply has come (the replies tested here all carry a Content-Length).
    bool answered() const { return received_.contains("\r\n\r\n"); }
    QByteArray status() const { return received_.mid(9, 3); }

private:
    QSslSocket socket_;
    QByteArray received_;
    bool encrypted_ = false;
    bool closed_ = false;
};
