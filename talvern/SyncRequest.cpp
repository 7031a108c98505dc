/*
 * Runs one blocking proxy exchange and turns every outcome other than a reply into a failure
 * record. quick_gemini_request then unwraps a successful reply to its "response" member, falling
 * back to the build-time default endpoint.
 */
#include "SyncRequest.h"

#include "JsonKindError.h"
#include "JsonTruth.h"
#include "ProxyExchange.h"

const QString DEFAULT_PROXY_URL = QStringLiteral(QUORVANE_PROXY_URL);

namespace {

Json failure_record(const QString& error) {
    return Json{{"success", false}, {"error", error.toStdString()}};
}

} // namespace

Json send_message_sync(const QString& api_url, const QString& message, int timeout_seconds) {
    // Whitespace-only text counts as empty and is refused before any network work.
    if (message.trimmed().isEmpty())
        return failure_record(QStringLiteral("Message cannot be empty"));
    if (api_url.trimmed().isEmpty())
        return failure_record(QStringLiteral("API URL cannot be empty"));

    ProxyExchange::Outcome outcome = ProxyExchange(api_url, message, timeout_seconds).perform();
    if (outcome.kind != ProxyExchange::Outcome::Kind::Replied)
        return failure_record(outcome.failure);
    return std::move(outcome.reply);
}

Json quick_gemini_request(const QString& message, const QString& api_url) {
    Json result = send_message_sync(api_url.isEmpty() ? DEFAULT_PROXY_URL : api_url, message);
    if (result.is_null())
        throw JsonKindError("The AI proxy's reply", "a JSON object", result);
    // A reply whose "success" is absent, false, zero or empty is returned whole, including every
    // failure record.
    if (!member_is_true(result, "success"))
        return result;
    const auto response = result.find("response");
    // Moved out of result, which is discarded right after.
    return response == result.end() ? Json() : std::move(*response);
}
