/*
 * Writes a request with QDataStream for the program's input, reads it back on the other side, and
 * sends it through Qt. to_bytes and from_bytes must keep one order: method, url, timeout as
 * qint32, the credentials flag, the header count, the name and value pairs, then the body.
 */
#include "HttpsRequest.h"

#include "BoundedReply.h"

#include <QDataStream>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

QByteArray HttpsRequest::to_bytes() const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // A fixed-width qint32 keeps both sides agreed whatever int's size.
    out << method << url << qint32(timeout_seconds) << carries_credentials
        << quint32(headers.size());
    for (const auto& [name, value] : headers)
        out << name << value;
    out << body;
    return bytes;
}

std::optional<HttpsRequest> HttpsRequest::from_bytes(const QByteArray& bytes) {
    QDataStream in(bytes);
    HttpsRequest request;
    qint32 timeout = 0;
    quint32 header_count = 0;
    in >> request.method >> request.url >> timeout >> request.carries_credentials >> header_count;
    request.timeout_seconds = timeout;
    // The loop stops once the stream fails, so a false count on short input reads no further.
    for (quint32 header = 0; header < header_count && in.status() == QDataStream::Ok; ++header) {
        QByteArray name;
        QByteArray value;
        in >> name >> value;
        request.headers.emplace_back(std::move(name), std::move(value));
    }
    in >> request.body;
    // Truncated input and trailing bytes are both rejected.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return request;
}

QNetworkReply* HttpsRequest::send(QNetworkAccessManager& manager,
                                  const QString& extra_ca_file) const {
    QNetworkRequest request = BoundedReply::request_to(url, timeout_seconds, extra_ca_file);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // Replaces request_to's redirect policy, so each redirect waits for the caller's approval.
    if (carries_credentials)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
    // Compared case-sensitively: "get" goes to sendCustomRequest with body.
    if (method == "GET")
        return manager.get(request);
    if (method == "POST")
        return manager.post(request, body);
    return manager.sendCustomRequest(request, method, body);
}
