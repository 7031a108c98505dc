/*
 * Keeps the password rules in one table of test, failure message and checklist label, so the
 * strength check and the live checklist judge the same five rules in the same order.
 * check_strength stops at the first rule that fails, while live_check_text marks every rule. The
 * e-mail check is a separate anchored pattern, and the requirements text is written out apart from
 * the table.
 */
#include "PasswordRules.h"

#include <QRegularExpression>

#include <array>
#include <functional>

namespace {

// One rule: its test, the message check_strength returns when it fails, and the short label
// live_check_text marks.
struct PasswordRule {
    std::function<bool(const QString&)> met;
    const char* failure;
    const char* label;
};

// Builds the expression on each call; unanchored, so one matching character anywhere in the text
// is enough.
bool contains_pattern(const QString& text, const QString& pattern) {
    // Unicode properties make \d take the digits of every script.
    const QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    return expression.match(text).hasMatch();
}

const std::array<PasswordRule, 5>& password_rules() {
    // Built once on first use and shared; the order decides which failure check_strength reports,
    // e.g. "abc" fails the length rule first though it also lacks a digit.
    static const std::array<PasswordRule, 5> rules{{
        {[](const QString& text) { return text.toUcs4().size() >= 8; },
         "Password must be at least 8 characters", "Minimum 8 characters"},
        {[](const QString& text) { return contains_pattern(text, QStringLiteral("[A-Z]")); },
         "Password must contain at least one uppercase letter", "Uppercase letter"},
        {[](const QString& text) { return contains_pattern(text, QStringLiteral("[a-z]")); },
         "Password must contain at least one lowercase letter", "Lowercase letter"},
        {[](const QString& text) { return contains_pattern(text, QStringLiteral("\\d")); },
         "Password must contain at least one number", "Number"},
        {[](const QString& text) {
             // Only these ASCII marks count: a space, underscore or hyphen does not.
             return contains_pattern(text, QStringLiteral("[!@#$%^&*(),.?\":{}|<>]"));
         },
         "Password must contain at least one special character", "Special character"},
    }};
    return rules;
}

} // namespace

bool PasswordRules::email_has_valid_format(const QString& email) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}")));
    return pattern.match(email).hasMatch();
}

std::pair<bool, QString> PasswordRules::check_strength(const QString& password) {
    // Returns at the first rule not met, so later rules are not tested.
    for (const PasswordRule& rule : password_rules()) {
        if (!rule.met(password))
            return {false, QString::fromUtf8(rule.failure)};
    }
    return {true, QStringLiteral("Password meets security requirements")};
}

QString PasswordRules::live_check_text(const QString& password) {
    QStringList lines{QStringLiteral("Password Requirements:")};
    for (const PasswordRule& rule : password_rules()) {
        // Every rule is tested and marked, met or not.
        const QString mark = rule.met(password) ? QStringLiteral("✅ ") : QStringLiteral("❌ ");
        lines << QStringLiteral("• ") + mark + QString::fromUtf8(rule.label);
    }
    return lines.join(u'\n');
}

// Fixed text, written apart from the rule table.
QString PasswordRules::requirements_text() {
    return QStringLiteral("Password Requirements:\n"
                          "• Minimum 8 characters\n"
                          "• At least one uppercase letter (A-Z)\n"
                          "• At least one lowercase letter (a-z)\n"
                          "• At least one number (0-9)\n"
                          "• At least one special character (!@#$%^&*)");
}
