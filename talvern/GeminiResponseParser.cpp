/*
 * Reads a proxy's JSON reply. Each public method first calls succeeded, which throws for a
 * non-object and reads "success" through member_is_true. Then it takes "response" or "error", with
 * a fallback text when the member is absent. extract_response_text and extract_error accept only
 * text or null; format_response renders any value through text_form.
 */
#include "GeminiResponseParser.h"

#include "JsonKindError.h"
#include "JsonTruth.h"

namespace {

const char* const no_response = "No response received";
const char* const unknown_error = "Unknown error occurred";

bool succeeded(const Json& response_data) {
    if (!response_data.is_object())
        throw JsonKindError("response_data", "a JSON object", response_data);
    return member_is_true(response_data, "success");
}

// Only an absent member falls back. A present null is kept, so {"success":true,"response":null}
// yields nothing, while {"success":true} yields "No response received".
Json member_or(const Json& response_data, const char* key, const char* fallback) {
    const auto member = response_data.find(key);
    return member == response_data.end() ? Json(fallback) : *member;
}

std::optional<QString> text_or_nothing(const Json& value, const char* key) {
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        throw JsonKindError(std::string("The member ") + key, "text or null", value);
    return QString::fromStdString(value.get_ref<const std::string&>());
}

// Text as it is; every other value in its JSON notation (42, 1.5, true, null, [1,2]).
QString text_form(const Json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    // Compact, non-ASCII kept as is, and invalid UTF-8 replaced rather than thrown on.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace

std::optional<QString> GeminiResponseParser::extract_response_text(const Json& response_data) {
    if (!succeeded(response_data))
        return std::nullopt;
    return text_or_nothing(member_or(response_data, "response", no_response), "response");
}

std::optional<QString> GeminiResponseParser::extract_error(const Json& response_data) {
    if (succeeded(response_data))
        return std::nullopt;
    return text_or_nothing(member_or(response_data, "error", unknown_error), "error");
}

QString GeminiResponseParser::format_response(const Json& response_data) {
    // Unlike extract_error, any kind of value is shown: an "error" of 500 gives "❌ Error: 500".
    if (!succeeded(response_data))
        return QStringLiteral("\u274C Error: ") +
               text_form(member_or(response_data, "error", unknown_error));

    QString text = QStringLiteral("\u2705 Success!\n");
    const Json timestamp = member_or(response_data, "timestamp", "");
    // A numeric timestamp that passes is_true shows in JSON notation, such as 1700000000.
    if (is_true(timestamp))
        text += QStringLiteral("\U0001F4C5 ") + text_form(timestamp) + QStringLiteral("\n\n");
    return text + text_form(member_or(response_data, "response", no_response));
}
