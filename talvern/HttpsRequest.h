#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

// One request to a service, as a client gives it to HttpsExchange, which hands it to the https
// request program over a socket pair: never on a command line or in the environment, as its body
// may hold a password.
struct HttpsRequest {
    // "GET" sends no body; "POST" and every other method send body, empty or not, so that the
    // server always gets a length.
    QByteArray method;
    QUrl url;
    // Sent in this order, beside those BoundedReply::request_to sets.
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // For connecting and for each wait for data.
    int timeout_seconds = 30;
    // It carries a password or the user's token: a redirect to another origin (scheme, host or
    // port) ends it, so that they never go there (ReplyRelay).
    bool carries_credentials = false;

    QByteArray to_bytes() const;
    // The request to_bytes wrote, or nothing when bytes are not one.
    static std::optional<HttpsRequest> from_bytes(const QByteArray& bytes);

    // Sends it through manager with the bounds of BoundedReply::request_to, extra_ca_file trusted
    // beside the system's roots, and with each redirect left to the caller to allow when it
    // carries credentials; the reply is the caller's. Throws std::invalid_argument as request_to
    // does.
    QNetworkReply* send(QNetworkAccessManager& manager, const QString& extra_ca_file) const;
};
