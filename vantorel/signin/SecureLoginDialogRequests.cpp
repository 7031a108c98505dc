// The account requests of SecureLoginDialog and the handling of their answers.
#include "SecureLoginDialog.h"

#include "AccountReplies.h"
#include "BackendAddress.h"
#include "SecureAPIWorker.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

namespace {

std::string request_email(const QString& email) {
    return email.toLower().toStdString();
}

Json email_action_body(const QString& email, const char* action) {
    return Json{{"email", request_email(email)}, {"action", action}};
}

} // namespace

template <typename ReplySlot, typename ErrorSlot>
void SecureLoginDialog::start_request(const QString& path, const Json& body, ReplySlot on_reply,
                                      ErrorSlot on_error) {
    worker =
        new SecureAPIWorker(BackendAddress::join(api_base_url, path), QStringLiteral("POST"), body);
    // Released only once its thread has ended, even when a newer request replaced it.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Each request takes a fresh number from request_count_, and its slots run only while the
    // count still equals that number. For example, a login takes number 3; if done() moves the
    // count to 4 before the reply comes, 3 != 4 and the reply is dropped. Because of this, a late
    // answer never re-enables or relabels the widgets of a finished dialog.
    const auto while_current = [this, request = ++request_count_](auto slot) {
        return [this, request, slot](const auto& value) {
            if (request == request_count_)
                (this->*slot)(value);
        };
    };
    // With this as the context object, the lambdas run in the dialog's thread and are disconnected
    // once the dialog is destroyed.
    connect(worker, &SecureAPIWorker::response_received, this, while_current(on_reply));
    connect(worker, &SecureAPIWorker::error_occurred, this, while_current(on_error));
    worker->start();
}

// Raising the count before closing makes any reply still on its way stale, so a late answer cannot
// emit login_successful after the dialog has finished.
void SecureLoginDialog::done(int result) {
    ++request_count_;
    QDialog::done(result);
}

// An empty field or a malformed address stops here, before any request. Both fields are trimmed,
// so spaces around the password are never sent.
void SecureLoginDialog::secure_login() {
    const QString email = email_input->text().trimmed();
    const QString password = password_input->text().trimmed();
    if (email.isEmpty() || password.isEmpty())
        return status_label->setText(QStringLiteral("⚠️ Please enter both email and password"));
    if (!validate_email_format(email))
        return status_label->setText(QStringLiteral("⚠️ Please enter a valid email address"));
    // Inputs are disabled before the request goes out, which keeps to one request at a time; every
    // handler below re-enables them first.
    set_ui_enabled(false);
    status_label->setText(QStringLiteral("🔐 Authenticating securely..."));
    const Json body{{"email", request_email(email)}, {"password", password.toStdString()}};
    start_request(QStringLiteral("/api/login"), body,
                  &SecureLoginDialog::handle_secure_login_response,
                  &SecureLoginDialog::handle_secure_error);
}

// The first failing check sets the message. For example, a weak password with a mismatched
// confirmation reports the strength rule, not the mismatch.
void SecureLoginDialog::secure_signup() {
    const QString email = signup_email_input->text().trimmed();
    const QString password = signup_password_input->text().trimmed();
    const QString confirmation = confirm_password_input->text().trimmed();
    if (email.isEmpty() || password.isEmpty() || confirmation.isEmpty())
        return status_label->setText(QStringLiteral("⚠️ Please fill in all fields"));
    if (!validate_email_format(email))
        return status_label->setText(QStringLiteral("⚠️ Please enter a valid email address"));
    if (const auto [valid, message] = validate_password_strength(password); !valid)
        return status_label->setText(QStringLiteral("🔒 ") + message);
    if (password != confirmation)
        return status_label->setText(QStringLiteral("⚠️ Passwords do not match"));
    if (!terms_checkbox->isChecked())
        return status_label->setText(QStringLiteral("⚠️ Please accept the Terms of Service"));
    // Sign-up needs the hardware address; both a missing value and empty text stop it.
    const std::optional<QString> device = get_mac_address();
    if (!device || device->isEmpty())
        return status_label->setText(QStringLiteral("⚠️ Unable to retrieve device information"));
    set_ui_enabled(false);
    status_label->setText(QStringLiteral("🔐 Creating secure account..."));
    const Json body{{"email", request_email(email)},
                    {"password", password.toStdString()},
                    {"device_mac_address", device->toStdString()},
                    {"version", "main_version"}};
    start_request(QStringLiteral("/api/signup"), body,
                  &SecureLoginDialog::handle_secure_signup_response,
                  &SecureLoginDialog::handle_secure_error);
}

void SecureLoginDialog::send_password_reset() {
    const QString email = recovery_email_input->text().trimmed();
    if (email.isEmpty())
        return recovery_status->setText(QStringLiteral("⚠️ Please enter your email address"));
    if (!validate_email_format(email))
        return recovery_status->setText(QStringLiteral("⚠️ Please enter a valid email address"));
    const QString action = QStringLiteral("password_reset");
    if (const auto [limited, message] = check_rate_limit(action, email); limited)
        return recovery_status->setText(QStringLiteral("⏰ ") + message);
    set_ui_enabled(false);
    recovery_status->setText(QStringLiteral("📧 Sending secure recovery email..."));
    // The cooldown is set when the request starts, not when it succeeds, so a failed send still
    // blocks a retry for the same address.
    set_rate_limit(action, email);
    start_request(QStringLiteral("/api/forgot-password"),
                  email_action_body(email, "forgot_password"),
                  &SecureLoginDialog::handle_password_reset_response,
                  &SecureLoginDialog::handle_recovery_error);
}

void SecureLoginDialog::resend_verification_email() {
    // The address comes from the Login page's field, and a transport failure goes through
    // handle_secure_error, which counts it as a failed attempt.
    const QString email = email_input->text().trimmed();
    if (email.isEmpty())
        return status_label->setText(QStringLiteral("⚠️ Please enter your email address first"));
    if (!validate_email_format(email))
        return status_label->setText(QStringLiteral("⚠️ Please enter a valid email address"));
    const QString action = QStringLiteral("verification");
    if (const auto [limited, message] = check_rate_limit(action, email); limited)
        return status_label->setText(QStringLiteral("⏰ ") + message);
    set_ui_enabled(false);
    status_label->setText(QStringLiteral("📧 Resending verification email..."));
    set_rate_limit(action, email);
    start_request(
        QStringLiteral("/api/resend-verification"), email_action_body(email, "resend_verification"),
        &SecureLoginDialog::handle_verification_response, &SecureLoginDialog::handle_secure_error);
}

// The credentials are saved and user_data is set before the signal, so receivers can read
// user_data. accept() then passes through done(), which makes any other reply stale.
void SecureLoginDialog::handle_secure_login_response(const Json& response) {
    set_ui_enabled(true);
    if (AccountReplies::succeeded(response)) {
        failed_attempts = 0;
        save_credentials();
        user_data = AccountReplies::user_of(response);
        emit login_successful(*user_data);
        accept();
        return;
    }
    // The raised count is passed on so the failure text can reflect the attempts left; when no
    // text comes back, the previous status stays.
    ++failed_attempts;
    if (const auto text =
            AccountReplies::login_failure_text(response, failed_attempts, max_attempts))
        status_label->setText(*text);
}

// The failure text is shown as well as the success text. Only on success does the dialog switch to
// the Login tab after 3 s; the timer is tied to this, so it never fires on a destroyed dialog.
void SecureLoginDialog::handle_secure_signup_response(const Json& response) {
    set_ui_enabled(true);
    status_label->setText(AccountReplies::signup_text(response));
    if (AccountReplies::succeeded(response))
        QTimer::singleShot(3000, this, [this] { tab_widget->setCurrentIndex(0); });
}

void SecureLoginDialog::handle_password_reset_response(const Json& response) {
    set_ui_enabled(true);
    if (const auto text = AccountReplies::password_reset_text(response))
        recovery_status->setText(*text);
}

void SecureLoginDialog::handle_verification_response(const Json& response) {
    set_ui_enabled(true);
    if (const auto text = AccountReplies::verification_text(response))
        status_label->setText(*text);
}

// Transport errors of login, sign-up and verification all raise failed_attempts, while only a
// successful login resets it.
void SecureLoginDialog::handle_secure_error(const QString& error_message) {
    set_ui_enabled(true);
    ++failed_attempts;
    status_label->setText(AccountReplies::secure_error_text(error_message));
}

// Recovery errors leave failed_attempts unchanged and write to the Recovery page's own status
// label.
void SecureLoginDialog::handle_recovery_error(const QString& error_message) {
    set_ui_enabled(true);
    recovery_status->setText(AccountReplies::recovery_error_text(error_message));
}
