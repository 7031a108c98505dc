/*
 * Turns a JSON answer, read by reference, into display texts: succeeded tests "success", while
 * success_text and error_text build lines from member_text. member_text finds members through
 * member and cuts each text to ShownText::area, and every truth test goes through
 * reply_value_is_true.
 */
#include "SecureMessageReply.h"

#include "ShownText.h"

namespace {

// Loose truth: false, 0, "", null, [] and {} count as false, while 1, -2.5, "x" and [0] count as
// true.
bool reply_value_is_true(const Json& value) {
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value != 0;
    if (value.is_string())
        return !value.get_ref<const std::string&>().empty();
    return !value.is_null() && !value.empty();
}

} // namespace

SecureMessageReply::SecureMessageReply(const Json& answer)
    : answer_(answer) {}

bool SecureMessageReply::succeeded() const {
    const Json* success = member("success");
    return success && reply_value_is_true(*success);
}

QString SecureMessageReply::success_text() const {
    QString text = QStringLiteral("\u2705 Success! (Secure)\n");
    // A timestamp of 0, false or "" adds no date line.
    const Json* timestamp = member("timestamp");
    if (timestamp && reply_value_is_true(*timestamp))
        text +=
            QStringLiteral("\U0001F4C5 ") + member_text("timestamp", "") + QStringLiteral("\n\n");
    return text + member_text("response", "No response received");
}

QString SecureMessageReply::error_text() const {
    return QStringLiteral("Error: ") + member_text("error", "Unknown error occurred");
}

const Json* SecureMessageReply::member(const char* key) const {
    if (!answer_.is_object())
        return nullptr;
    const auto found = answer_.find(key);
    return found == answer_.end() ? nullptr : &*found;
}

QString SecureMessageReply::member_text(const char* key, const char* fallback) const {
    const Json* value = member(key);
    if (!value)
        return QString::fromUtf8(fallback);
    if (value->is_string())
        return ShownText::cut(value->get_ref<const std::string&>(), ShownText::area);
    // A non-text member is written as compact JSON, so the number 42 shows as "42"; invalid UTF-8
    // is replaced instead of throwing.
    return ShownText::cut(value->dump(-1, ' ', false, Json::error_handler_t::replace),
                          ShownText::area);
}
