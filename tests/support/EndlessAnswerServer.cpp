/*
 * Runs a local TLS server on a thread of its own that answers each request, once its head has
 * arrived, with head_ and then piece_ repeated without end, as fast as the client reads. The
 * constructor starts the thread and runs serve on it before returning, so port_ is known, or still
 * 0 when listening failed. The server and every socket are children of context_, which goes when
 * the thread finishes. bytes_sent_ counts every byte written.
 */
#include "EndlessAnswerServer.h"

#include "TestPaths.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <memory>
#include <stdexcept>

namespace {

// The most an answer keeps waiting in a socket: the client sets the pace.
constexpr qint64 queued_bytes = 1 << 20;

QSslConfiguration server_configuration() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(
        QSslCertificate::fromPath(QString::fromUtf8(test_paths::server_certificate)));
    QFile key(QString::fromUtf8(test_paths::server_key));
    if (!key.open(QIODevice::ReadOnly))
        throw std::runtime_error("endless answer server: the key cannot be read");
    configuration.setPrivateKey(QSslKey(&key, QSsl::Ec));
    // The server asks clients for no certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

} // namespace

EndlessAnswerServer::EndlessAnswerServer(QByteArray head, QByteArray piece)
    : head_(std::move(head))
    , piece_(std::move(piece)) {
    context_ = new QObject;
    context_->moveToThread(&thread_);
    // Deleting context_ on its own thread also deletes the server and every open socket.
    QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_.start();
    // Blocks until serve has run on thread_, so port_ is read only after it is set.
    QMetaObject::invokeMethod(context_, [this] { serve(); }, Qt::BlockingQueuedConnection);
    if (port_ == 0)
        throw std::runtime_error("endless answer server: cannot listen on 127.0.0.1");
}

EndlessAnswerServer::~EndlessAnswerServer() {
    thread_.quit();
    thread_.wait();
}

QString EndlessAnswerServer::url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(path);
}

// On thread_: every connection waits for its request's head, then gets the answer.
void EndlessAnswerServer::serve() {
    auto* server = new QSslServer(context_);
    server->setSslConfiguration(server_configuration());
    QObject::connect(server, &QTcpServer::pendingConnectionAvailable, server, [this, server] {
        // A QSslServer hands out QSslSocket connections, so the cast holds.
        while (auto* socket = static_cast<QSslSocket*>(server->nextPendingConnection()))
            answer(socket);
    });
    if (server->listen(QHostAddress::LocalHost))
        port_ = server->serverPort();
}

void EndlessAnswerServer::answer(QSslSocket* socket) {
    socket->setParent(context_);
    auto top_up = [this, socket] {
        // Keeps at most about queued_bytes waiting, refilled on each encryptedBytesWritten, so
        // memory stays bounded while the answer never ends.
        while (socket->encryptedBytesToWrite() + socket->bytesToWrite() < queued_bytes) {
            socket->write(piece_);
            bytes_sent_ += piece_.size();
        }
    };
    struct Request {
        QByteArray head;
        bool answered = false;
    };
    auto request = std::make_shared<Request>();
    QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, request, top_up] {
        // What comes after the head is the request's body, which no answer waits for.
        const QByteArray received = socket->readAll();
        // Once answered, any later data is read and dropped.
        if (request->answered)
            return;
        request->head += received;
        // A head split over several reads is gathered until the blank line that ends it.
        if (!request->head.contains("\r\n\r\n"))
            return;
        request->answered = true;
        socket->write(head_);
        bytes_sent_ += head_.size();
        top_up();
        QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket, top_up);
    });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
}
