#include "MainWindow.h"

#include "AfterFirstPaint.h"
#include "BoxQueue.h"
#include "DarkThemeText.h"

#include "SecureLoginDialog.h"
#include "ShownText.h"
#include "UserDialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

// The account group, the sign-in and the sign-out of the main window.

namespace {

const char* const main_window_logout_style = R"(
QPushButton {
    background-color: #e74c3c;
    color: white;
    border: none;
    padding: 8px 16px;
    border-radius: 4px;
}
QPushButton:hover { background-color: #c0392b; }
)";

const char* const main_window_user_style = "font-weight: bold; color: #2c3e50;";
const char* const main_window_dark_user_style = "font-weight: bold;";
const char* const main_window_offline_style = "color: #e74c3c; font-size: 12px;";
const char* const main_window_online_style = "color: #27ae60; font-size: 12px;";

MainWindow::SignInStub& main_window_sign_in_stub() {
    static MainWindow::SignInStub stub;
    return stub;
}

QString user_line_text(const Json& user_data) {
    const auto email = user_data.find("email");
    if (email == user_data.end())
        return QStringLiteral("👤 User: Unknown");
    // Shown, and laid out again at every resize, for the whole session.
    const std::string text = email->is_string() ? email->get<std::string>() : email->dump();
    return QStringLiteral("👤 User: ") + ShownText::cut(text, ShownText::line);
}

} // namespace

QGroupBox* MainWindow::create_secure_user_section() {
    auto* group = new QGroupBox(QStringLiteral("Account"));
    auto* layout = new QVBoxLayout;

    auto* labels = new QVBoxLayout;
    user_label = new QLabel(QStringLiteral("👤 User: Not authenticated"));
    // The e-mail comes from the backend's reply: never rendered as markup.
    user_label->setTextFormat(Qt::PlainText);
    DarkThemeText::follow(user_label, QString::fromLatin1(main_window_user_style),
                          QString::fromLatin1(main_window_dark_user_style));
    labels->addWidget(user_label);
    session_status = new QLabel(QStringLiteral("🔴 Offline"));
    session_status->setStyleSheet(QString::fromLatin1(main_window_offline_style));
    labels->addWidget(session_status);
    layout->addLayout(labels);

    auto* buttons = new QHBoxLayout;
    auto* logout = new QPushButton(QStringLiteral("🚪 Logout"));
    logout->setObjectName(QStringLiteral("logout_button"));
    logout->setStyleSheet(QString::fromLatin1(main_window_logout_style));
    connect(logout, &QPushButton::clicked, this, &MainWindow::secure_logout);
    buttons->addWidget(logout);
    layout->addLayout(buttons);

    group->setLayout(layout);
    return group;
}

void MainWindow::show_secure_login_dialog() {
    if (run_sign_in())
        return;
    UserDialogs::warning(this, QStringLiteral("Security Notice"),
                         QStringLiteral("Authentication required to use the application."));
    sign_in_refused_ = true;
    close();
}

// The window is built by the time the sign-in ends. The dialog takes its turn among the window's
// boxes: one asked for while it is open, such as the end of an answer's writing, waits for it.
bool MainWindow::run_sign_in() {
    bool signed_in = false;
    BoxQueue::show_in_turn(this, [this, &signed_in](const std::function<void()>& closed) {
        signed_in = ask_sign_in(closed);
    });
    build();
    return signed_in;
}

bool MainWindow::ask_sign_in(const std::function<void()>& closed) {
    if (const SignInStub& stub = main_window_sign_in_stub()) {
        // In place of a dialog that has been painted.
        build();
        const std::optional<Json> user = stub();
        if (user)
            handle_secure_login_success(*user);
        return user.has_value();
    }
    auto* dialog = new SecureLoginDialog(api_base_url, this);
    // exec() deletes it on its way out, so no sign-out leaves a dialog behind.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &SecureLoginDialog::login_successful, this,
            &MainWindow::handle_secure_login_success);
    connect(dialog, &QDialog::finished, this, [closed] { closed(); });
    AfterFirstPaint::run(*dialog, [this] { build(); });
    return dialog->exec() == QDialog::Accepted;
}

void MainWindow::use_sign_in_for_tests(SignInStub stub) {
    main_window_sign_in_stub() = std::move(stub);
}

void MainWindow::handle_secure_login_success(const Json& user_data) {
    build();
    this->user_data = user_data;
    user_label->setText(user_line_text(user_data));
    session_status->setText(QStringLiteral("🟢 Online"));
    session_status->setStyleSheet(QString::fromLatin1(main_window_online_style));
}

void MainWindow::handle_secure_gemini_error(const QString&) {
    set_ui_enabled(true);
}

void MainWindow::secure_logout() {
    user_data = Json();
    user_label->setText(QStringLiteral("👤 User: Not authenticated"));
    session_status->setText(QStringLiteral("🔴 Offline"));
    session_status->setStyleSheet(QString::fromLatin1(main_window_offline_style));
    show_secure_login_dialog();
}

void MainWindow::set_ui_enabled(bool enabled) {
    send_button->setEnabled(enabled);
}
