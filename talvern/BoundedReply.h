#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QTimer>

#include <chrono>

class QNetworkReply;
class QUrl;

// Bounds one exchange with a service, so that a stuck, dripping or endless server cannot hold
// a client for ever or fill its memory: https only, verified TLS, a time-out for each wait, an
// overall deadline and a cap on the reply body.
class BoundedReply {
public:
    // Far above any real answer of the AI proxy or the account backend.
    static constexpr qint64 max_body_bytes = qint64(16) << 20;

    enum class Breach { None, Deadline, TooLarge };

    // Why url may not be used (only https reaches a service), or an empty text when it may.
    static QString refusal_of(const QUrl& url);

    // A request to url with verified TLS, no redirect to a less safe address, and
    // timeout_seconds for connecting and for each wait for data. Throws std::invalid_argument
    // unless timeout_seconds is positive: Qt would take zero as no time-out at all.
    static QNetworkRequest request_to(const QUrl& url, int timeout_seconds);

    // A text quoted from an answer, cut to its start when long, for one-line failure texts.
    static QString excerpt(const QString& text);

    // The whole exchange's usual bound: connecting, waiting for the answer to begin and
    // receiving it may each take one time-out.
    static std::chrono::milliseconds deadline_for(int timeout_seconds);

    // Watches reply from now on: reads its body as it arrives and aborts the transfer when the
    // body passes max_body_bytes or the deadline passes. Made on the reply's thread, and
    // destroyed before the reply.
    BoundedReply(QNetworkReply& reply, std::chrono::milliseconds deadline);
    BoundedReply(const BoundedReply&) = delete;
    BoundedReply& operator=(const BoundedReply&) = delete;

    // Runs a local event loop until the reply has finished.
    void wait_until_finished();

    Breach breach() const { return breach_; }
    // The failure text of the breach, without a client's prefix; empty when there was none.
    QString breach_text() const;

    // The whole body, once the reply has finished.
    QByteArray take_body();

private:
    void read_available();
    void check_declared_length();
    void end_early(Breach breach);

    QNetworkReply& reply_;
    const std::chrono::milliseconds deadline_duration_;
    // Also the context of the connections to the reply, which thus end with this object.
    QTimer deadline_;
    QByteArray body_;
    Breach breach_ = Breach::None;
};
