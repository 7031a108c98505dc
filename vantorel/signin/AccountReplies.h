#pragma once

#include "JsonValue.h"

#include <QString>

#include <optional>
#include <string_view>

// What the sign-in dialog shows for the backend's answers (AccountResponse) and the request
// worker's failure texts. A text of no value means: leave the status as it is, which happens
// when an answer's "error" is present but not text. Text from the backend appears only as
// server_text makes it.
class AccountReplies {
public:
    AccountReplies() = delete;

    // Text from a server as the dialog shows it: without bidirectional controls, which would
    // reorder the dialog's own words around it, and cut after three lines or 300 UTF-16 units,
    // whichever comes first, with "…", so that it leaves the form its room.
    static QString server_text(QString text);
    // The same of UTF-8 text from a reply, of which only the start is decoded.
    static QString server_text(std::string_view utf8);

    // "success" present and true, a non-zero number, or a non-empty text, array or object.
    static bool succeeded(const Json& response);
    // The user record of a successful sign-in; an empty record when absent or not an object.
    static Json user_of(const Json& response);

    static std::optional<QString> login_failure_text(const Json& response, int failed_attempts,
                                                     int max_attempts);
    static QString signup_text(const Json& response);
    static std::optional<QString> password_reset_text(const Json& response);
    static std::optional<QString> verification_text(const Json& response);
    static QString secure_error_text(const QString& error_message);
    static QString recovery_error_text(const QString& error_message);
};
