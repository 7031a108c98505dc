#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QUrl>

class QNetworkReply;
struct HttpsRequest;
struct RelayRecord;

// Relays a reply of Qt Network, in the https request program, to the program that runs it, as
// RelayRecord records written to a descriptor: the end of the answer's headers as soon as it
// comes, then the body and how the reply finished. Reads the body as it arrives and ends the
// transfer once it passes BoundedReply::max_body_bytes, declared or received, so that this
// process never holds more, however slowly the other one reads. A request that carries
// credentials follows a redirect within its origin only; another ends it. Why a secure
// connection failed is told with its end, for the other program's log.
class ReplyRelay {
public:
    // reply is the one request.send gave.
    ReplyRelay(const HttpsRequest& request, QNetworkReply& reply, int output);
    ReplyRelay(const ReplyRelay&) = delete;
    ReplyRelay& operator=(const ReplyRelay&) = delete;

    // Runs an event loop until the reply has finished or passed the cap, and all is written;
    // false when a write failed.
    bool relay_until_finished();

private:
    void verify_redirect(const QUrl& target);
    void relay_headers();
    void read_body();
    void relay_end();
    void end_too_large();
    void end_refused(const QString& text);
    QString tls_failure() const;
    void write(const RelayRecord& record);
    void finish();

    QNetworkReply& reply_;
    const QUrl origin_;
    const int output_;
    QByteArray body_;
    QString tls_errors_; // those of the last handshake, with the certificate they are about
    bool finished_ = false;
    bool written_ = true;
    // Also the context of the connections to the reply, which thus end with this object.
    QEventLoop loop_;
};
