#include "SecureAPIWorker.h"

#include "BoundedJson.h"
#include "BoundedReply.h"
#include "HttpsExchange.h"
#include "HttpsRequest.h"
#include "ShownText.h"

#include <QRandomGenerator>
#include <QUrl>

#include <array>
#include <exception>

namespace {

bool is_success(int status) {
    return status == 200 || status == 201;
}

// Failures of the connection itself; Qt's proxy and content errors only echo an HTTP status
// (407 among them) when the server answered one.
bool is_connection_error(QNetworkReply::NetworkError error) {
    return error > QNetworkReply::NoError && error <= QNetworkReply::UnknownNetworkError;
}

QString transport_failure_text(const BoundedReply& reply) {
    switch (reply.breach) {
    case BoundedReply::Breach::Deadline:
        return QStringLiteral("Request timeout. Please try again.");
    case BoundedReply::Breach::TooLarge:
    case BoundedReply::Breach::HeadersTooLarge:
        return QStringLiteral("Network error: ") + reply.breach_text();
    case BoundedReply::Breach::None:
        break;
    }
    switch (reply.error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // how a transfer time-out ends the reply
        return QStringLiteral("Request timeout. Please try again.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("SSL certificate verification failed.");
    default:
        return QStringLiteral("Network error: ") + reply.error_text;
    }
}

Json parsed(const QByteArray& body) {
    return BoundedJson::parse_or_discarded(std::string_view(body.constData(), size_t(body.size())));
}

QString error_detail(const QByteArray& body) {
    const Json decoded = parsed(body);
    if (!decoded.is_object() || !decoded.contains("error"))
        return QString::fromUtf8(body);
    const Json& error = decoded["error"];
    return QString::fromStdString(error.is_string() ? error.get<std::string>() : error.dump());
}

} // namespace

SecureAPIWorker::SecureAPIWorker(const QString& url, const QString& method, const Json& data,
                                 const Headers& headers, int timeout)
    : QThread(nullptr)
    , url(url)
    , method(method.toUpper())
    , data(data)
    , timeout(timeout)
    , headers(headers.empty() ? default_headers() : headers)
    , deadline_(BoundedReply::deadline_for(timeout)) {}

QString SecureAPIWorker::generate_request_id() {
    std::array<quint32, 2> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    return QString::fromLatin1(bytes.toHex());
}

SecureAPIWorker::Headers SecureAPIWorker::default_headers() {
    return {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
            {QStringLiteral("User-Agent"), QStringLiteral("KestovaApp/1.0")},
            {QStringLiteral("X-Request-ID"), generate_request_id()}};
}

void SecureAPIWorker::run() {
    // Exactly one outcome signal per run, and nothing leaves the thread.
    try {
        if (const QString refusal = BoundedReply::refusal_of(QUrl(url)); !refusal.isEmpty()) {
            emit error_occurred(QStringLiteral("Network error: ") + refusal);
            return;
        }
        report(HttpsExchange(deadline_).perform(request()));
    } catch (const std::exception& failure) {
        emit error_occurred(QStringLiteral("Unexpected error: ") + ShownText::of(failure));
    } catch (...) {
        emit error_occurred(QStringLiteral("Unexpected error: unknown failure"));
    }
}

HttpsRequest SecureAPIWorker::request() const {
    HttpsRequest request{method.toUtf8(), QUrl(url), {}, {}, timeout};
    // The account backend's requests carry passwords, and the AI's through this worker the
    // user's token.
    request.carries_credentials = true;
    for (const auto& [name, value] : headers)
        request.headers.emplace_back(name.toUtf8(), value.toUtf8());
    // POST and any other method carry data as their body, empty when there is none, so the
    // server always gets a length.
    if (method != QLatin1String("GET") && !data.is_null())
        request.body = QByteArray::fromStdString(data.dump());
    return request;
}

void SecureAPIWorker::report(const BoundedReply& reply) {
    if (reply.breach != BoundedReply::Breach::None || is_connection_error(reply.error) ||
        !reply.status) {
        // No HTTP answer at all, or one cut off while it arrived.
        emit error_occurred(transport_failure_text(reply));
        return;
    }
    report_answer(*reply.status, reply.body);
}

std::variant<Json, QString> SecureAPIWorker::outcome_of_answer(int status, const QByteArray& body) {
    if (!is_success(status))
        return QStringLiteral("HTTP Error %1: %2")
            .arg(status)
            .arg(BoundedReply::excerpt(error_detail(body)));
    // The callers read every answer as an object of named fields.
    Json decoded = parsed(body);
    if (!decoded.is_object())
        return QStringLiteral("Invalid JSON response from server");
    return decoded;
}

void SecureAPIWorker::report_answer(int status, const QByteArray& body) {
    auto outcome = outcome_of_answer(status, body);
    if (const auto* failure = std::get_if<QString>(&outcome))
        emit error_occurred(*failure);
    else
        emit response_received(std::get<Json>(outcome));
}
