#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>

#include <chrono>
#include <optional>

class QUrl;

// What one exchange with a service came to, held to the bounds that keep a stuck, dripping or
// endless server from holding a client for ever or filling its memory: https only, verified
// TLS, a time-out for each wait, an overall deadline, and caps on the answer's headers and body.
// HttpsExchange makes it.
class BoundedReply {
public:
    // Far above any real answer of the AI proxy or the account backend.
    static constexpr qint64 max_body_bytes = qint64(16) << 20;
    // Far above any real server's headers, which are a few kilobytes.
    static constexpr qint64 max_header_bytes = qint64(32) << 20;

    enum class Breach { None, Deadline, TooLarge, HeadersTooLarge };

    // Why url may not be used (only https reaches a service), or an empty text when it may.
    static QString refusal_of(const QUrl& url);

    // Throws std::invalid_argument unless timeout_seconds is positive: Qt would take zero as no
    // time-out at all.
    static void check_timeout(int timeout_seconds);

    // A request to url with TLS verified against the system's roots and extra_ca_file
    // (trusted_tls_configuration), no redirect to a less safe address, and timeout_seconds for
    // connecting and for each wait for data. Throws as check_timeout does.
    static QNetworkRequest request_to(const QUrl& url, int timeout_seconds,
                                      const QString& extra_ca_file);

    // A text quoted from an answer, cut to its start when long, for one-line failure texts.
    static QString excerpt(const QString& text);

    // The whole exchange's usual bound: connecting, waiting for the answer to begin and
    // receiving it may each take one time-out.
    static std::chrono::milliseconds deadline_for(int timeout_seconds);

    // The bound that was broken, which ended the exchange early; then nothing else is known.
    Breach breach = Breach::None;
    std::chrono::milliseconds deadline{0};
    // The exchange was aborted by its client; then nothing else is known.
    bool aborted = false;
    // The HTTP status of the answer; none when no answer came.
    std::optional<int> status;
    // Qt's network error and its text, which Qt also sets for every 4xx and 5xx status.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString error_text;
    // The whole body.
    QByteArray body;

    // The failure text of the breach, without a client's prefix; empty when there was none.
    QString breach_text() const;
};
