#include "ProxyExchange.h"

#include "JsonKindError.h"
#include "TrustedTls.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>

namespace {

ProxyExchange::Outcome failed(const QString& failure) {
    return {ProxyExchange::Outcome::Kind::Failed, Json(), failure};
}

// Failures of the connection itself (refused, reset, TLS, time-out, unusable address): the
// reply, if one began, is not whole. Errors that only echo the HTTP status are not among them.
bool connection_failed(QNetworkReply::NetworkError error) {
    return error > QNetworkReply::NoError && error <= QNetworkReply::UnknownNetworkError;
}

} // namespace

ProxyExchange::ProxyExchange(const QString& api_url, const QString& message, int timeout_seconds)
    : api_url_(api_url)
    , message_(message)
    , timeout_seconds_(timeout_seconds) {}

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
    QNetworkRequest request{QUrl(api_url_)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setSslConfiguration(trusted_tls_configuration());
    // Bounds the connection set-up and every wait for data, not the whole exchange. Qt takes
    // zero as no time-out at all, so only a positive one is accepted.
    if (timeout_seconds_ <= 0)
        throw std::invalid_argument("The time-out must be a positive number of seconds");
    request.setTransferTimeout(
        static_cast<int>(std::min<qint64>(qint64(timeout_seconds_) * 1000, INT_MAX)));
    const Json body = {{"message", message_.toStdString()}};

    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(
        manager.post(request, QByteArray::fromStdString(body.dump())));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    watch(reply.get());
    if (!reply->isFinished())
        loop.exec();

    if (unwatch())
        return {Outcome::Kind::Aborted, Json(), QString()};
    return outcome_of(*reply);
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

ProxyExchange::Outcome ProxyExchange::outcome_of(QNetworkReply& reply) const {
    // The status is read before the network error, which Qt also sets for every 4xx and 5xx.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || connection_failed(reply.error()))
        return failed(QStringLiteral("Request failed: ") + failure_description(reply));

    const QByteArray body = reply.readAll();
    if (status.toInt() != 200)
        return failed(QStringLiteral("HTTP Error ") + QString::number(status.toInt()) +
                      QStringLiteral(": ") + QString::fromUtf8(body));

    Json decoded;
    try {
        decoded = Json::parse(body.constBegin(), body.constEnd());
    } catch (const Json::parse_error& error) {
        return failed(QStringLiteral("Request failed: ") + QString::fromUtf8(error.what()));
    }
    if (!decoded.is_object() && !decoded.is_null())
        throw JsonKindError("The proxy's reply", "a JSON object", decoded);
    return {Outcome::Kind::Replied, std::move(decoded), QString()};
}
