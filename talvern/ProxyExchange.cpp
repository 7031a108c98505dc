#include "ProxyExchange.h"

#include "BoundedJson.h"
#include "HttpsRequest.h"
#include "JsonKindError.h"
#include "ShownText.h"

#include <QUrl>

#include <stdexcept>

namespace {

ProxyExchange::Outcome failed(const QString& failure) {
    return {ProxyExchange::Outcome::Kind::Failed, Json(), failure};
}

// A 200 answer that is not JSON, or nests too deep to be read. The parser's message quotes the
// token it stopped at, which may be the whole reply.
ProxyExchange::Outcome unreadable(const std::exception& error) {
    return failed(QStringLiteral("Request failed: ") + ShownText::of(error));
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
    , exchange_(deadline) {}

ProxyExchange::Outcome ProxyExchange::perform() {
    try {
        return exchange();
    } catch (const std::exception& error) {
        return failed(QStringLiteral("Unexpected error: ") + ShownText::of(error));
    } catch (...) {
        return failed(QStringLiteral("Unexpected error: unknown failure"));
    }
}

void ProxyExchange::abort() {
    exchange_.abort();
}

ProxyExchange::Outcome ProxyExchange::exchange() {
    const QUrl url(api_url_);
    if (const QString refusal = BoundedReply::refusal_of(url); !refusal.isEmpty())
        return failed(QStringLiteral("Request failed: ") + refusal);
    const Json body = {{"message", message_.toStdString()}};
    const BoundedReply reply = exchange_.perform({"POST",
                                                  url,
                                                  {{"Content-Type", "application/json"}},
                                                  QByteArray::fromStdString(body.dump()),
                                                  timeout_seconds_});
    if (reply.aborted)
        return {Outcome::Kind::Aborted, Json(), QString()};
    return outcome_of(reply);
}

QString ProxyExchange::failure_description(const BoundedReply& reply) const {
    // Qt reports its own transfer time-out as a cancelled operation; aborts never get here.
    if (reply.error == QNetworkReply::OperationCanceledError)
        return QStringLiteral("Timed out: no data for %1 seconds").arg(timeout_seconds_);
    return reply.error_text;
}

ProxyExchange::Outcome ProxyExchange::outcome_of(const BoundedReply& reply) const {
    if (reply.breach != BoundedReply::Breach::None)
        return failed(QStringLiteral("Request failed: ") + reply.breach_text());
    // The status is read before the network error, which Qt also sets for every 4xx and 5xx.
    if (!reply.status || connection_failed(reply.error))
        return failed(QStringLiteral("Request failed: ") + failure_description(reply));

    return outcome_of_answer(*reply.status, reply.body);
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
