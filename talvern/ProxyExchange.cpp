#include "ProxyExchange.h"

#include "BoundedJson.h"
#include "BoundedReply.h"
#include "JsonKindError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace {

ProxyExchange::Outcome failed(const QString& failure) {
    return {ProxyExchange::Outcome::Kind::Failed, Json(), failure};
}

// A 200 answer that is not JSON, or nests too deep to be read.
ProxyExchange::Outcome unreadable(const std::exception& error) {
    return failed(QStringLiteral("Request failed: ") + QString::fromUtf8(error.what()));
}

// Failures of the connection itself (refused, reset, TLS, time-out, unusable address): the
// reply, if one began, is not whole. Errors that only echo the HTTP status are not among them.
bool connection_failed(QNetworkReply::NetworkError error) {
    return error > QNetworkReply::NoError && error <= QNetworkReply::UnknownNetworkError;
}

} // namespace

ProxyExchange::ProxyExchange(const QString& api_url, const QString& message, int timeout_seconds)
    : ProxyExchange(api_url, message, timeout_seconds,
                    BoundedReply::deadline_for(timeout_seconds)) {}

ProxyExchange::ProxyExchange(const QString& api_url, const QString& message, int timeout_seconds,
                             std::chrono::milliseconds deadline)
    : api_url_(api_url)
    , message_(message)
    , timeout_seconds_(timeout_seconds)
    , deadline_(deadline) {}

ProxyExchange::Outcome ProxyExchange::perform() {
    try {
        return exchange();
    } catch (const std::exception& error) {
        return failed(QStringLiteral("Unexpected error: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        return failed(QStringLiteral("Unexpected error: unknown failure"));
    }
}

void ProxyExchange::abort() {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    // The reply lives on the exchanging thread, so it is aborted there.
    if (reply_)
        QMetaObject::invokeMethod(
            reply_, [reply = reply_] { reply->abort(); }, Qt::QueuedConnection);
}

ProxyExchange::Outcome ProxyExchange::exchange() {
    const QUrl url(api_url_);
    if (const QString refusal = BoundedReply::refusal_of(url); !refusal.isEmpty())
        return failed(QStringLiteral("Request failed: ") + refusal);
    QNetworkRequest request = BoundedReply::request_to(url, timeout_seconds_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const Json body = {{"message", message_.toStdString()}};

    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(
        manager.post(request, QByteArray::fromStdString(body.dump())));
    BoundedReply bounded(*reply, deadline_);
    watch(reply.get());
    bounded.wait_until_finished();

    if (unwatch())
        return {Outcome::Kind::Aborted, Json(), QString()};
    return outcome_of(*reply, bounded);
}

void ProxyExchange::watch(QNetworkReply* reply) {
    bool aborted = false;
    {
        std::lock_guard lock(mutex_);
        reply_ = reply;
        aborted = aborted_;
    }
    if (aborted)
        reply->abort();
}

bool ProxyExchange::unwatch() {
    std::lock_guard lock(mutex_);
    reply_ = nullptr;
    return aborted_;
}

QString ProxyExchange::failure_description(const QNetworkReply& reply) const {
    // Qt reports its own transfer time-out as a cancelled operation; aborts never get here.
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("Timed out: no data for %1 seconds").arg(timeout_seconds_);
    return reply.errorString();
}

ProxyExchange::Outcome ProxyExchange::outcome_of(const QNetworkReply& reply,
                                                 BoundedReply& bounded) const {
    if (bounded.breach() != BoundedReply::Breach::None)
        return failed(QStringLiteral("Request failed: ") + bounded.breach_text());
    // The status is read before the network error, which Qt also sets for every 4xx and 5xx.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || connection_failed(reply.error()))
        return failed(QStringLiteral("Request failed: ") + failure_description(reply));

    return outcome_of_answer(status.toInt(), bounded.take_body());
}

ProxyExchange::Outcome ProxyExchange::outcome_of_answer(int status, const QByteArray& body) {
    if (status != 200)
        return failed(QStringLiteral("HTTP Error ") + QString::number(status) +
                      QStringLiteral(": ") + BoundedReply::excerpt(QString::fromUtf8(body)));

    Json decoded;
    try {
        decoded = BoundedJson::parse(std::string_view(body.constData(), std::size_t(body.size())));
    } catch (const Json::exception& error) {
        return unreadable(error);
    } catch (const BoundedJson::Refused& error) {
        return unreadable(error);
    }
    if (!decoded.is_object() && !decoded.is_null())
        throw JsonKindError("The proxy's reply", "a JSON object", decoded);
    return {Outcome::Kind::Replied, std::move(decoded), QString()};
}
