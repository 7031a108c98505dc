/*
 * Turns the account backend's JSON replies and the request worker's failure messages into the
 * status texts the sign-in dialog shows. Server text passes through server_text, which drops
 * bidirectional controls and then cuts to 300 UTF-16 units or three lines. The reply texts read
 * "error" through reply_error and pick fixed messages by keyword through mentions.
 */
#include "AccountReplies.h"

#include "BidirectionalControls.h"
#include "ShownText.h"

namespace {

// What the form leaves a server's words.
constexpr TextRoom server_text_room{300, 3};

// The reply's error, its default when absent; no value when present but not text.
std::optional<QString> reply_error(const Json& response, const char* default_error) {
    // A reply of {"error": 5} gives no value, while {} gives the default text.
    const auto error = response.find("error");
    if (error == response.end())
        return QString::fromUtf8(default_error);
    if (!error->is_string())
        return std::nullopt;
    return AccountReplies::server_text(error->get_ref<const std::string&>());
}

// Only the text is lowercased, so every words argument must be given in lowercase to match.
bool mentions(const QString& text, const char* words) {
    return text.toLower().contains(QString::fromUtf8(words));
}

} // namespace

// Controls are removed before the cut, so they do not count against the 300 units.
QString AccountReplies::server_text(QString text) {
    text.removeIf(&BidirectionalControls::contains);
    return ShownText::cut(text, server_text_room);
}

// Only as much as a box shows is decoded: far more than the form keeps, whatever the controls.
QString AccountReplies::server_text(std::string_view utf8) {
    // The box room of 1,500 units and 20 lines bounds the decoding first. For example, 2,000
    // letters decode to 1,500 plus an ellipsis, and the second cut keeps 300 plus its own
    // ellipsis.
    return server_text(ShownText::cut(utf8, ShownText::box));
}

bool AccountReplies::succeeded(const Json& response) {
    const auto success = response.find("success");
    if (success == response.end())
        return false;
    switch (success->type()) {
    case Json::value_t::boolean:
        return success->get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        // Any number type is compared with zero, so 0.0 is false and 2.5 is true.
        return *success != 0;
    case Json::value_t::string:
        return !success->get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
        return !success->empty();
    // null and any other kind count as not succeeded.
    default:
        return false;
    }
}

Json AccountReplies::user_of(const Json& response) {
    const auto user = response.find("user");
    return user != response.end() && user->is_object() ? *user : Json::object();
}

std::optional<QString> AccountReplies::login_failure_text(const Json& response, int failed_attempts,
                                                          int max_attempts) {
    const auto error = reply_error(response, "Authentication failed");
    if (!error)
        return std::nullopt;
    QString text = *error;
    if (mentions(*error, "verification") || mentions(*error, "verify"))
        text += QStringLiteral("\n💡 Click 'Resend Verification' if you need a new verification "
                               "email.");
    // With 3 of 5 attempts used this adds "2 attempts remaining"; at or past the limit no line is
    // added.
    const int remaining = max_attempts - failed_attempts;
    if (remaining > 0)
        text += QStringLiteral("\n🔄 %1 attempts remaining").arg(remaining);
    return text;
}

QString AccountReplies::signup_text(const Json& response) {
    if (succeeded(response))
        return QStringLiteral("✅ Account created successfully!\n📧 Please check your email for "
                              "verification instructions.");
    // Unlike the other reply texts, a non-text error is not ignored: it is dumped as JSON and
    // shown as server text, so this always returns text.
    const auto error = response.find("error");
    if (error == response.end())
        return QStringLiteral("❌ Registration failed");
    return QStringLiteral("❌ ") +
           server_text(error->is_string() ? error->get_ref<const std::string&>() : error->dump());
}

std::optional<QString> AccountReplies::password_reset_text(const Json& response) {
    if (succeeded(response))
        return QStringLiteral("✅ Password reset email sent successfully!\n📧 Please check your "
                              "email for further instructions.\n🔒 The reset link will expire in "
                              "15 minutes for security.");
    const auto error = reply_error(response, "Failed to send password reset email");
    if (!error)
        return std::nullopt;
    if (mentions(*error, "not found"))
        return QStringLiteral("❌ Email address not found in our system.\n💡 Please check your "
                              "email or create a new account.");
    return QStringLiteral("❌ ") + *error;
}

std::optional<QString> AccountReplies::verification_text(const Json& response) {
    if (succeeded(response))
        return QStringLiteral(
            "✅ Verification email sent successfully!\n📧 Please check your email "
            "and click the verification link.\n💡 Check your spam folder if you "
            "don't see it.");
    const auto error = reply_error(response, "Failed to send verification email");
    if (!error)
        return std::nullopt;
    // "already verified" is checked before "not found", so an error mentioning both reads as
    // verified.
    if (mentions(*error, "already verified"))
        return QStringLiteral("✅ Your account is already verified!\n🔓 You can now login "
                              "normally.");
    if (mentions(*error, "not found"))
        return QStringLiteral("❌ Email address not found.\n💡 Please sign up first or check your "
                              "email address.");
    return QStringLiteral("❌ ") + *error;
}

QString AccountReplies::secure_error_text(const QString& error_message) {
    // The order decides for messages with several keywords: "SSL timeout" reads as a time-out.
    if (mentions(error_message, "timeout"))
        return QStringLiteral("⏰ Request timed out. Please check your internet connection.");
    if (mentions(error_message, "ssl"))
        return QStringLiteral("🔒 Secure connection failed. Please try again.");
    if (mentions(error_message, "network"))
        return QStringLiteral("🌐 Network error. Please check your internet connection.");
    // Messages naming no known keyword, such as HTTP errors, keep their text once server_text has
    // cleaned it.
    return recovery_error_text(error_message);
}

QString AccountReplies::recovery_error_text(const QString& error_message) {
    return QStringLiteral("🔐 Security error: ") + server_text(error_message);
}
