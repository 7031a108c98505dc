#pragma once

#include "JsonValue.h"
#include "Morvish.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CredentialStore;
class RememberedSignIn;
class SecureAPIWorker;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

// The modal sign-in dialog: Login, Sign Up and Recovery pages talking to the account backend,
// one request at a time with the inputs disabled. Accepted only after a successful sign-in,
// just after login_successful has carried the user record.
class SecureLoginDialog : public QDialog {
    Q_OBJECT

public:
    // Milliseconds since the Unix epoch; replaceable so tests can move time.
    using Clock = std::function<qint64()>;

    // Remembers sign-ins in the platform's protected credential storage.
    explicit SecureLoginDialog(const QString& api_base_url, QWidget* parent = nullptr);
    // The same with the credential store given, for tests and other platforms.
    SecureLoginDialog(const QString& api_base_url, std::shared_ptr<CredentialStore> store,
                      QWidget* parent = nullptr);
    ~SecureLoginDialog() override;

    // Input rules and live checks.
    QString get_password_requirements_text() const;
    bool validate_email_format(const QString& email) const;
    std::pair<bool, QString> validate_password_strength(const QString& password) const;

    // Rate limits of the two e-mail requests: (limited, message).
    std::pair<bool, QString> check_rate_limit(const QString& action, const QString& email) const;
    void set_rate_limit(const QString& action, const QString& email);
    void set_clock(Clock clock);

    // Remembered sign-in, each value sealed for the setting it is stored under
    // ("encrypted_email", "encrypted_password"). encrypt_data gives no value when protected
    // storage is unavailable; decrypt_data gives the empty text for anything it cannot read,
    // including a value sealed for the other setting.
    std::optional<QString> encrypt_data(const QString& data, const QString& setting) const;
    QString decrypt_data(const QString& encrypted_data, const QString& setting) const;
    void load_saved_credentials();
    void save_credentials();

    // The hardware address sent at sign-up; no value when none can be found.
    std::optional<QString> get_mac_address() const;

    void set_ui_enabled(bool enabled);
    void apply_theme(bool dark_mode);

    // Finishing the dialog also abandons the request on its way: its reply changes nothing.
    void done(int result) override;

    Morvish morvish;
    const QString api_base_url;
    int failed_attempts = 0;
    const int max_attempts = 5;
    std::optional<Json> user_data;
    QHash<QString, qint64> password_reset_cooldown;
    QHash<QString, qint64> verification_cooldown;
    const int cooldown_duration = 120;

    QTabWidget* tab_widget = nullptr;
    QLabel* status_label = nullptr;
    QLineEdit* email_input = nullptr;
    QLineEdit* password_input = nullptr;
    QCheckBox* remember_checkbox = nullptr;
    QPushButton* login_button = nullptr;
    QPushButton* forgot_password_button = nullptr;
    QPushButton* resend_verification_button = nullptr;
    QLineEdit* signup_email_input = nullptr;
    QLineEdit* signup_password_input = nullptr;
    QLineEdit* confirm_password_input = nullptr;
    QLabel* password_requirements = nullptr;
    QLabel* password_match_label = nullptr;
    QCheckBox* terms_checkbox = nullptr;
    QLabel* terms_label = nullptr;
    QPushButton* signup_button = nullptr;
    QLineEdit* recovery_email_input = nullptr;
    QPushButton* recovery_button = nullptr;
    QLabel* recovery_status = nullptr;
    // The worker of the latest request; it deletes itself once its thread has ended.
    QPointer<SecureAPIWorker> worker;

signals:
    void login_successful(const Json& user);

public slots:
    void validate_password_realtime();
    void validate_password_match();

    void secure_login();
    void secure_signup();
    void send_password_reset();
    void resend_verification_email();

    void handle_secure_login_response(const Json& response);
    void handle_secure_signup_response(const Json& response);
    void handle_password_reset_response(const Json& response);
    void handle_verification_response(const Json& response);
    void handle_secure_error(const QString& error_message);
    void handle_recovery_error(const QString& error_message);

protected:
    // The dialog keeps within the free room of its screen, frame and all: on a screen too short
    // for its height it is made shorter, and a frame drawn only once it is shown is taken in.
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void fit_screen();
    void init_ui();
    QWidget* create_login_tab();
    QWidget* create_signup_tab();
    QWidget* create_recovery_tab();
    QHash<QString, qint64>* cooldown_map(const QString& action);
    const QHash<QString, qint64>* cooldown_map(const QString& action) const;
    // Disables the inputs, shows the progress text and posts the body to the path.
    template <typename ReplySlot, typename ErrorSlot>
    void start_request(const QString& path, const Json& body, ReplySlot on_reply,
                       ErrorSlot on_error);

    std::unique_ptr<RememberedSignIn> remembered_;
    Clock clock_;
    // Counts the requests started and the finishings; a reply is handled only while the count
    // still stands where its request left it.
    quint64 request_count_ = 0;
};
