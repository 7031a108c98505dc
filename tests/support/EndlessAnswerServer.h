#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>

class QObject;
class QSslSocket;

// A TLS server on 127.0.0.1, trusted as TestHttpsServer's is, for answers no HTTP server library
// sends: once a request's head has come, it sends `head`, then `piece` again and again without
// end, as fast as the client takes them, until the client goes or the server stops. It runs on
// a thread of its own, so blocking clients on the test's thread can talk to it.
class EndlessAnswerServer {
public:
    EndlessAnswerServer(QByteArray head, QByteArray piece);
    ~EndlessAnswerServer();
    EndlessAnswerServer(const EndlessAnswerServer&) = delete;
    EndlessAnswerServer& operator=(const EndlessAnswerServer&) = delete;

    int port() const { return port_; }
    QString url(const QString& path = "/") const;
    // All the bytes of answers handed to TLS so far.
    qint64 bytes_sent() const { return bytes_sent_; }

    // A status line of 200, then header lines without end.
    static QByteArray status_200() { return "HTTP/1.1 200 OK\r\n"; }
    static QByteArray header_line() { return "X-Filler: " + QByteArray(1000, 'a') + "\r\n"; }

private:
    void serve();
    void answer(QSslSocket* socket);

    QThread thread_;
    QObject* context_ = nullptr; // lives on thread_, parent of the server and its sockets
    int port_ = 0;
    std::atomic<qint64> bytes_sent_ = 0;
    const QByteArray head_;
    const QByteArray piece_;
};
