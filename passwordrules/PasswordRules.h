#pragma once

#include <QString>
#include <QStringList>

#include <utility>

// The rules for e-mail addresses and new passwords, checked before a request is sent.
class PasswordRules {
public:
    PasswordRules() = delete;

    // The whole text must have the form name@domain.tld (ASCII only).
    static bool email_has_valid_format(const QString& email);
    // The first rule that fails, with its message; (true, ...) when all pass. Length counts
    // code points; any Unicode decimal digit counts as a number.
    static std::pair<bool, QString> check_strength(const QString& password);
    // The five rules, each marked as met or not, as shown while the user types.
    static QString live_check_text(const QString& password);
    // The fixed text shown before the first keystroke.
    static QString requirements_text();
};
