/*
 * Builds the modal sign-in dialog with login, sign-up and recovery tabs, a shared status line and
 * a footer, and keeps the dialog within its screen. Field checks go to PasswordRules, remembered
 * credentials to a RememberedSignIn over the given credential store, and the device address to
 * DeviceAddress. Cooldowns for password resets and verification e-mails are kept per address as
 * millisecond timestamps from a replaceable clock, in two hashes chosen by action name. The
 * remembered pair fills the login fields while the interface is built, after the theme is applied.
 */
#include "SecureLoginDialog.h"

#include "BackendAddress.h"
#include "DarkThemeText.h"
#include "DeviceAddress.h"
#include "PasswordRules.h"
#include "RememberedSignIn.h"
#include "ResourcePath.h"
#include "SecureAPIWorker.h"
#include "ThemeManager.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Used for every label whose text is set at run time, including the status line, the match line
// and the recovery status.
QLabel* plain_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Texts from the backend must never be rendered as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* login_line_edit(const QString& placeholder, bool masked, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QFormLayout* right_aligned_form() {
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    return form;
}

QFrame* sunken_separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void add_closing_spacer(QVBoxLayout* layout) {
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

// Builds the rich-text agreement line with links to the terms and privacy pages under the backend
// base. Each address is HTML-escaped, so a quote or ampersand in it cannot break the href
// attribute.
QString terms_text(const QString& base) {
    const QString link = QStringLiteral("<a href=\"%1\" style=\"color:#9b59b6;\">%2</a>");
    return QStringLiteral("I agree to the ") +
           link.arg(BackendAddress::join(base, QStringLiteral("terms")).toHtmlEscaped(),
                    QStringLiteral("Terms of Service")) +
           QStringLiteral(" and ") +
           link.arg(BackendAddress::join(base, QStringLiteral("privacy")).toHtmlEscaped(),
                    QStringLiteral("Privacy Policy"));
}

// Where the screen has room for it.
constexpr QSize designed_size(500, 600);

} // namespace

// Uses the platform credential store.
SecureLoginDialog::SecureLoginDialog(const QString& api_base_url, QWidget* parent)
    : SecureLoginDialog(api_base_url, CredentialStore::platform(), parent) {}

// The clock defaults to wall time in milliseconds since the epoch. set_clock() can replace it, and
// every cooldown stamp and check reads it.
SecureLoginDialog::SecureLoginDialog(const QString& api_base_url,
                                     std::shared_ptr<CredentialStore> store, QWidget* parent)
    : QDialog(parent)
    , api_base_url(api_base_url)
    , remembered_(std::make_unique<RememberedSignIn>(std::move(store)))
    , clock_([] { return QDateTime::currentMSecsSinceEpoch(); }) {
    setWindowIcon(QIcon(resource_path(QStringLiteral("resources/icon.ico"))));
    setWindowTitle(QStringLiteral("Authentication Portal"));
    setModal(true);
    // Starts at the designed 500 by 600; fit_screen() may lower the height once the dialog is
    // shown.
    setFixedSize(designed_size);
    init_ui();
}

// Showing and moving both refit, since either can put the dialog on a screen with less room.
void SecureLoginDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fit_screen();
}

void SecureLoginDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    fit_screen();
}

// Caps the client height so the whole frame, title bar included, fits the available area, then
// pulls the frame back inside vertically. Example: with 540 pixels of room and 30 pixels of frame
// decoration, the height becomes min(600, 510) = 510 and the size is fixed at 500 by 510. The
// width stays 500 and x is kept.
void SecureLoginDialog::fit_screen() {
    const QRect room = screen()->availableGeometry();
    // The frame's extra height over the client area, such as a title bar.
    const int frame_height = frameGeometry().height() - height();
    const int fitting = std::min(designed_size.height(), room.height() - frame_height);
    if (fitting != height())
        setFixedSize(designed_size.width(), fitting);
    const QRect frame = frameGeometry();
    // A frame taller than the room is pinned to the room's top. Otherwise its bottom is aligned
    // with the room's last row. The move raises moveEvent again, which then finds the frame inside
    // and does not move it.
    if (frame.top() < room.top() || frame.bottom() > room.bottom())
        move(x(), std::max(room.top(), room.bottom() + 1 - frame.height()));
}

SecureLoginDialog::~SecureLoginDialog() = default;

// Tabs are built before the status label. The remembered credentials are loaded last because they
// fill fields that the login tab creates.
void SecureLoginDialog::init_ui() {
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("🔐 Authentication Portal"), this);
    heading->setAlignment(Qt::AlignCenter);
    DarkThemeText::follow(
        heading,
        QStringLiteral("font-size: 24px; font-weight: bold; margin: 15px; color: #2c3e50;"),
        QStringLiteral("font-size: 24px; font-weight: bold; margin: 15px;"));
    layout->addWidget(heading);

    tab_widget = new QTabWidget(this);
    // The order of these tabs fixes the indices used by the forgot-password button (2) and the
    // back button (0).
    tab_widget->addTab(create_login_tab(), QStringLiteral("🔓 Login"));
    tab_widget->addTab(create_signup_tab(), QStringLiteral("📝 Sign Up"));
    tab_widget->addTab(create_recovery_tab(), QStringLiteral("🔑 Recovery"));
    layout->addWidget(tab_widget);

    status_label = plain_label(QString(), this);
    status_label->setAlignment(Qt::AlignCenter);
    status_label->setWordWrap(true);
    layout->addWidget(status_label);

    auto* footer = new QLabel(
        QStringLiteral("🔒 All communications are encrypted and monitored for security"), this);
    footer->setAlignment(Qt::AlignCenter);
    footer->setStyleSheet(QStringLiteral("color: #95a5a6; font-size: 10px; margin: 10px;"));
    layout->addWidget(footer);
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    apply_theme(morvish.is_dark_mode());
    load_saved_credentials();
}

QWidget* SecureLoginDialog::create_login_tab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* form = right_aligned_form();
    email_input = login_line_edit(QStringLiteral("Enter your email address"), false, page);
    password_input = login_line_edit(QStringLiteral("Enter your secure password"), true, page);
    form->addRow(QStringLiteral("📧 Email:"), email_input);
    form->addRow(QStringLiteral("🔒 Password:"), password_input);
    layout->addLayout(form);

    remember_checkbox = new QCheckBox(QStringLiteral("🔐 Remember me"), page);
    remember_checkbox->setStyleSheet(QStringLiteral("margin: 10px 0; font-size: 14px;"));
    layout->addWidget(remember_checkbox);
    login_button = new QPushButton(QStringLiteral("🚀 Login"), page);
    connect(login_button, &QPushButton::clicked, this, &SecureLoginDialog::secure_login);
    layout->addWidget(login_button);
    layout->addWidget(sunken_separator(page));

    auto* row = new QHBoxLayout;
    forgot_password_button = new QPushButton(QStringLiteral("🔑 Forgot Password?"), page);
    // Index 2 is the recovery tab, as added in init_ui().
    connect(forgot_password_button, &QPushButton::clicked, this,
            [this] { tab_widget->setCurrentIndex(2); });
    resend_verification_button = new QPushButton(QStringLiteral("📧 Resend Verification"), page);
    connect(resend_verification_button, &QPushButton::clicked, this,
            &SecureLoginDialog::resend_verification_email);
    row->addWidget(forgot_password_button);
    row->addWidget(resend_verification_button);
    layout->addLayout(row);

    // Return in either field logs in, the same as the button.
    for (QLineEdit* edit : {email_input, password_input})
        connect(edit, &QLineEdit::returnPressed, this, &SecureLoginDialog::secure_login);
    add_closing_spacer(layout);
    return page;
}

QWidget* SecureLoginDialog::create_signup_tab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* form = right_aligned_form();
    signup_email_input = login_line_edit(QStringLiteral("Enter your email address"), false, page);
    signup_password_input = login_line_edit(QStringLiteral("Create a secure password"), true, page);
    confirm_password_input = login_line_edit(QStringLiteral("Confirm your password"), true, page);
    // Editing the password refreshes the requirement list and, when a confirmation has been typed,
    // the match line as well.
    connect(signup_password_input, &QLineEdit::textChanged, this,
            &SecureLoginDialog::validate_password_realtime);
    connect(confirm_password_input, &QLineEdit::textChanged, this,
            &SecureLoginDialog::validate_password_match);
    form->addRow(QStringLiteral("📧 Email:"), signup_email_input);
    form->addRow(QStringLiteral("🔒 Password:"), signup_password_input);
    form->addRow(QStringLiteral("🔐 Confirm:"), confirm_password_input);
    layout->addLayout(form);

    // Starts with the static requirement text; validate_password_realtime() replaces it with the
    // live check as the password is typed.
    password_requirements = plain_label(get_password_requirements_text(), page);
    password_requirements->setWordWrap(true);
    layout->addWidget(password_requirements);
    password_match_label = plain_label(QString(), page);
    layout->addWidget(password_match_label);

    auto* row = new QHBoxLayout;
    terms_checkbox = new QCheckBox(page);
    terms_label = new QLabel(terms_text(api_base_url), page);
    // This label alone is rich text, for the links built by terms_text().
    terms_label->setTextFormat(Qt::RichText);
    terms_label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Links go to the browser through the one seam for outside addresses.
    terms_label->setOpenExternalLinks(false);
    connect(terms_label, &QLabel::linkActivated, this,
            [](const QString& link) { UserDialogs::open_url(QUrl(link)); });
    terms_label->setStyleSheet(QStringLiteral("margin: 10px 0; font-size: 14px;"));
    row->addWidget(terms_checkbox);
    row->addWidget(terms_label);
    row->addStretch();
    layout->addLayout(row);

    signup_button = new QPushButton(QStringLiteral("🎯 Create Account"), page);
    connect(signup_button, &QPushButton::clicked, this, &SecureLoginDialog::secure_signup);
    layout->addWidget(signup_button);
    for (QLineEdit* edit : {signup_email_input, signup_password_input, confirm_password_input})
        connect(edit, &QLineEdit::returnPressed, this, &SecureLoginDialog::secure_signup);
    add_closing_spacer(layout);
    return page;
}

QWidget* SecureLoginDialog::create_recovery_tab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* heading = new QLabel(QStringLiteral("🔑 Password Recovery"), page);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    auto* description = new QLabel(QStringLiteral("Enter your email address and we'll send you a "
                                                  "secure link to reset your password."),
                                   page);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    layout->addWidget(description);

    auto* form = right_aligned_form();
    recovery_email_input =
        login_line_edit(QStringLiteral("Enter your registered email address"), false, page);
    form->addRow(QStringLiteral("📧 Email:"), recovery_email_input);
    layout->addLayout(form);
    recovery_button = new QPushButton(QStringLiteral("🚀 Send Recovery Email"), page);
    connect(recovery_button, &QPushButton::clicked, this, &SecureLoginDialog::send_password_reset);
    layout->addWidget(recovery_button);
    recovery_status = plain_label(QString(), page);
    recovery_status->setAlignment(Qt::AlignCenter);
    recovery_status->setWordWrap(true);
    layout->addWidget(recovery_status);
    layout->addWidget(sunken_separator(page));

    auto* back_button = new QPushButton(QStringLiteral("← Back to Login"), page);
    connect(back_button, &QPushButton::clicked, this, [this] { tab_widget->setCurrentIndex(0); });
    layout->addWidget(back_button);
    // Return in the recovery field sends the reset, the same as the button.
    connect(recovery_email_input, &QLineEdit::returnPressed, this,
            &SecureLoginDialog::send_password_reset);
    add_closing_spacer(layout);
    return page;
}

QString SecureLoginDialog::get_password_requirements_text() const {
    return PasswordRules::requirements_text();
}

bool SecureLoginDialog::validate_email_format(const QString& email) const {
    return PasswordRules::email_has_valid_format(email);
}

std::pair<bool, QString>
SecureLoginDialog::validate_password_strength(const QString& password) const {
    return PasswordRules::check_strength(password);
}

// The match is rechecked too, so changing the password after typing the confirmation updates the
// match line.
void SecureLoginDialog::validate_password_realtime() {
    password_requirements->setText(PasswordRules::live_check_text(signup_password_input->text()));
    if (!confirm_password_input->text().isEmpty())
        validate_password_match();
}

// An empty confirmation clears the line instead of reporting a mismatch.
void SecureLoginDialog::validate_password_match() {
    const QString confirmation = confirm_password_input->text();
    if (confirmation.isEmpty())
        password_match_label->setText(QString());
    else if (confirmation == signup_password_input->text())
        password_match_label->setText(QStringLiteral("✅ Passwords match"));
    else
        password_match_label->setText(QStringLiteral("❌ Passwords do not match"));
}

// Shares the lookup with the const overload. Writing through the result is allowed because the
// hashes are members of this non-const object.
QHash<QString, qint64>* SecureLoginDialog::cooldown_map(const QString& action) {
    return const_cast<QHash<QString, qint64>*>(std::as_const(*this).cooldown_map(action));
}

// Maps an action name to its timestamp hash. "password_reset" and "verification" are the only
// known names; any other gives null.
const QHash<QString, qint64>* SecureLoginDialog::cooldown_map(const QString& action) const {
    if (action == u"password_reset")
        return &password_reset_cooldown;
    if (action == u"verification")
        return &verification_cooldown;
    return nullptr;
}

// Returns whether the address is still cooling down, with the message to show. An unknown action,
// an address with no stamp and an expired stamp all return false. Elapsed time is in seconds and
// the remainder is truncated: with a cooldown_duration of 60 and a stamp 45.5 s old, 14.5 is left
// and the message says 14 seconds. Addresses are hash keys exactly as given, so differently
// written forms of one address keep separate stamps.
std::pair<bool, QString> SecureLoginDialog::check_rate_limit(const QString& action,
                                                             const QString& email) const {
    const qint64 now = clock_();
    const QHash<QString, qint64>* stamps = cooldown_map(action);
    if (!stamps)
        return {false, QStringLiteral("Unknown action")};
    const auto stamp = stamps->constFind(email);
    if (stamp == stamps->constEnd())
        return {false, QString()};
    const double elapsed = double(now - *stamp) / 1000.0;
    if (elapsed >= cooldown_duration)
        return {false, QString()};
    const auto remaining = static_cast<qint64>(cooldown_duration - elapsed);
    return {true, QStringLiteral("Please wait %1 seconds before trying again").arg(remaining)};
}

void SecureLoginDialog::set_rate_limit(const QString& action, const QString& email) {
    // Records the current time for the address; an unknown action records nothing.
    if (QHash<QString, qint64>* stamps = cooldown_map(action))
        stamps->insert(email, clock_());
}

void SecureLoginDialog::set_clock(Clock clock) {
    clock_ = std::move(clock);
}

// Passes through to RememberedSignIn, with the setting name bound to the value as associated data.
std::optional<QString> SecureLoginDialog::encrypt_data(const QString& data,
                                                       const QString& setting) const {
    return remembered_->seal(setting, data);
}

QString SecureLoginDialog::decrypt_data(const QString& encrypted_data,
                                        const QString& setting) const {
    return remembered_->open(setting, encrypted_data);
}

// Fills the login fields only when load() returns a pair; load() may also rewrite or remove older
// stored forms.
void SecureLoginDialog::load_saved_credentials() {
    const auto credentials = remembered_->load();
    if (!credentials)
        return;
    email_input->setText(credentials->email);
    password_input->setText(credentials->password);
    remember_checkbox->setChecked(true);
}

// Both fields are trimmed before saving, so a password is stored without leading or trailing
// whitespace. With the box unchecked, the stored pair is removed instead.
void SecureLoginDialog::save_credentials() {
    remembered_->save(remember_checkbox->isChecked(),
                      {email_input->text().trimmed(), password_input->text().trimmed()});
}

// DeviceAddress::read() returns text in every case, falling back to the node id, so the result
// always holds a value.
std::optional<QString> SecureLoginDialog::get_mac_address() const {
    return DeviceAddress::read();
}

// The list names every input and button on the three tabs, and tab_widget too; disabling it also
// disables its pages and tab bar. Labels outside the tabs are left as they are.
void SecureLoginDialog::set_ui_enabled(bool enabled) {
    const std::initializer_list<QWidget*> inputs{email_input,
                                                 password_input,
                                                 login_button,
                                                 remember_checkbox,
                                                 forgot_password_button,
                                                 resend_verification_button,
                                                 signup_email_input,
                                                 signup_password_input,
                                                 confirm_password_input,
                                                 signup_button,
                                                 terms_checkbox,
                                                 recovery_email_input,
                                                 recovery_button,
                                                 tab_widget};
    for (QWidget* input : inputs)
        input->setEnabled(enabled);
}

// Only a QApplication can take a theme. Under any other application object the cast yields null
// and nothing is applied.
void SecureLoginDialog::apply_theme(bool dark_mode) {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        ThemeManager::apply_theme(*app, dark_mode);
}
