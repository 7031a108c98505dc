#include "EnhancedUnifiedQuorvane.h"

#include "ActivityPanel.h"
#include "SecureAPIWorker.h"
#include "SecureMessageReply.h"
#include "ShownText.h"
#include "SignInDialogRegistry.h"
#include "ThemeManager.h"
#include "UserDialogs.h"
#include "WheelGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr QLatin1StringView standalone_https_prefix("https://");

// Qt file-dialog filters separated by ";;", handed to ActivityPanel as its lesson filter.
const char* const standalone_lesson_filter =
    "Supported Files (*.txt *.docx *.odt);;Text Files (*.txt);;Word Documents (*.docx);;"
    "OpenDocument Text (*.odt);;All Files (*)";

// Gives one symbol when dark_mode is true and another otherwise; it is used both when the header
// is built and after every theme change.
QString standalone_theme_symbol(bool dark_mode) {
    return dark_mode ? QStringLiteral("\u2600\uFE0F") : QStringLiteral("\U0001F319");
}

} // namespace

// The window is constructed first and initialised afterwards, then WheelGuard::protect is applied
// to the whole window. The caller owns the window through the returned unique_ptr.
std::unique_ptr<EnhancedUnifiedQuorvane> EnhancedUnifiedQuorvane::create() {
    std::unique_ptr<EnhancedUnifiedQuorvane> window(new EnhancedUnifiedQuorvane());
    window->initialise();
    WheelGuard::protect(window.get());
    return window;
}

EnhancedUnifiedQuorvane::EnhancedUnifiedQuorvane() = default;

EnhancedUnifiedQuorvane::~EnhancedUnifiedQuorvane() = default;

void EnhancedUnifiedQuorvane::setup_ui() {
    // The activity panel comes first, because make_left_panel and make_activity_stack both ask it
    // for their widgets.
    activity_panel_ = std::make_unique<ActivityPanel>(
        *this, morvish, false, QString::fromLatin1(standalone_lesson_filter));
    auto* central = new QWidget();
    setCentralWidget(central);
    auto* main_layout = new QVBoxLayout(central);
    main_layout->setContentsMargins(20, 20, 20, 20);
    main_layout->setSpacing(20);
    add_header(*main_layout);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(make_left_panel());
    splitter->addWidget(make_activity_stack());
    // The left panel is held between 300 and 350 pixels wide, so these sizes are only the starting
    // split.
    splitter->setSizes({350, 850});
    main_layout->addWidget(splitter);

    status_bar = new QStatusBar();
    setStatusBar(status_bar);
    status_bar->showMessage(QStringLiteral("\U0001F510 Secure session ready"));
    // Runs the activity-change handling once, for the activity that is selected when the window is
    // built.
    on_activity_changed();
}

void EnhancedUnifiedQuorvane::add_header(QVBoxLayout& main_layout) {
    auto* header = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("Quorvane"));
    QFont title_font;
    title_font.setPointSize(20);
    title_font.setBold(true);
    title->setFont(title_font);
    header->addWidget(title);
    header->addStretch();

    config_btn = new QPushButton(QStringLiteral("Configuration"));
    connect(config_btn, &QPushButton::clicked, this, &EnhancedUnifiedQuorvane::open_configuration);
    // update_config_button needs config_btn to exist; it sets the text and class before the button
    // joins the layout.
    update_config_button();
    header->addWidget(config_btn);

    // The starting symbol follows the mode stored on morvish.
    theme_btn = new QPushButton(standalone_theme_symbol(morvish->is_dark_mode()));
    theme_btn->setFixedSize(60, 40);
    connect(theme_btn, &QPushButton::clicked, this, &EnhancedUnifiedQuorvane::toggle_theme);
    header->addWidget(theme_btn);
    main_layout.addLayout(header);
}

QWidget* EnhancedUnifiedQuorvane::make_left_panel() {
    auto* panel = new QWidget();
    panel->setMaximumWidth(350);
    panel->setMinimumWidth(300);
    auto* panel_layout = new QVBoxLayout(panel);
    panel_layout->addWidget(activity_panel_->create_activity_group());
    panel_layout->addWidget(activity_panel_->create_lesson_group());
    panel_layout->addStretch();
    add_request_test(*panel_layout);
    return panel;
}

QStackedWidget* EnhancedUnifiedQuorvane::make_activity_stack() {
    // The stack is created before add_pages and fill_page_fields fill it; the panel keeps its own
    // pointer to it, which activity_stack() returns.
    QStackedWidget* stack = activity_panel_->create_activity_stack();
    activity_panel_->add_pages();
    activity_panel_->fill_page_fields(*this);
    return stack;
}

AssistedActivity* EnhancedUnifiedQuorvane::current_activity() const {
    return activity_panel_->current_activity();
}

// A reference into the panel, valid only while activity_panel_ lives.
const QString& EnhancedUnifiedQuorvane::lesson_file_path() const {
    return activity_panel_->lesson_file_path();
}

QComboBox* EnhancedUnifiedQuorvane::activity_combo() const {
    return activity_panel_->activity_combo;
}

QLineEdit* EnhancedUnifiedQuorvane::file_path_input() const {
    return activity_panel_->file_path_input;
}

QStackedWidget* EnhancedUnifiedQuorvane::activity_stack() const {
    return activity_panel_->activity_stack;
}

void EnhancedUnifiedQuorvane::apply_theme(bool dark_mode) {
    ThemeManager::apply_theme(*qApp, dark_mode);
    // The null check lets the theme be applied while theme_btn does not exist yet.
    if (theme_btn)
        theme_btn->setText(standalone_theme_symbol(dark_mode));
}

void EnhancedUnifiedQuorvane::toggle_theme() {
    // The new mode is stored before it is applied, so is_dark_mode always matches what is shown.
    const bool dark = !morvish->is_dark_mode();
    morvish->set_dark_mode(dark);
    apply_theme(dark);
}

void EnhancedUnifiedQuorvane::update_config_button() {
    // "Configured" means only that gemini_api_url is not empty; its form is not checked here.
    const bool configured = !gemini_api_url.isEmpty();
    config_btn->setText(configured ? QStringLiteral("\u2705 Configured")
                                   : QStringLiteral("\u2699\uFE0F Configure"));
    // The class property picks the style-sheet rule, "success" or "danger".
    config_btn->setProperty("class",
                            configured ? QStringLiteral("success") : QStringLiteral("danger"));
    // Re-read the style sheet so the rule for the new class applies at once.
    config_btn->style()->unpolish(config_btn);
    config_btn->style()->polish(config_btn);
}

void EnhancedUnifiedQuorvane::open_configuration() {
    // Only reports the address; nothing here changes it.
    if (gemini_api_url.isEmpty())
        UserDialogs::warning(this, QStringLiteral("Configuration"),
                             QStringLiteral("The AI proxy address is not set."));
    else
        UserDialogs::information(this, QStringLiteral("Configuration"),
                                 QStringLiteral("The AI proxy address is set:\n") + gemini_api_url);
}

void EnhancedUnifiedQuorvane::browse_lesson_file() {
    activity_panel_->browse_lesson_file();
}

void EnhancedUnifiedQuorvane::update_lesson_file_path(const QString& file_path) {
    activity_panel_->update_lesson_file_path(file_path);
}

void EnhancedUnifiedQuorvane::on_activity_changed() {
    activity_panel_->on_activity_changed();
}

void EnhancedUnifiedQuorvane::add_request_test(QVBoxLayout& panel_layout) {
    auto* request_layout = new QVBoxLayout();
    user_label = new QLabel();
    // The e-mail comes from the backend's reply: never rendered as markup.
    user_label->setTextFormat(Qt::PlainText);
    session_status = new QLabel();
    // show_signed_out writes into user_label and session_status, so both must be made first.
    show_signed_out();
    // The field starts with gemini_api_url, and refuse_request reads it back into api_base_url.
    url_input = new QLineEdit(gemini_api_url);
    // Shows where a request test goes; the address is the program's own.
    url_input->setReadOnly(true);
    // The cursor is put at 0 so a long address shows its start.
    url_input->setCursorPosition(0);
    url_input->setToolTip(QStringLiteral("Request tests go to the program's AI proxy"));
    input_text = new QTextEdit();
    input_text->setPlaceholderText(QStringLiteral("Message for a secure request test..."));
    input_text->setMaximumHeight(80);
    send_button = new QPushButton(QStringLiteral("\U0001F510 Send Request"));
    // The message is read when the button is clicked, not when it is connected.
    connect(send_button, &QPushButton::clicked, this,
            [this] { send_secure_message(input_text->toPlainText()); });
    response_text = new QPlainTextEdit();
    response_text->setReadOnly(true);
    for (QWidget* widget : std::initializer_list<QWidget*>{user_label, session_status, url_input,
                                                           input_text, send_button, response_text})
        request_layout->addWidget(widget);
    panel_layout.addLayout(request_layout);
}

void EnhancedUnifiedQuorvane::send_secure_message(const QString& message) {
    // A refusal is shown and leaves the button enabled. Otherwise the button stays disabled until
    // the worker's response or error handler enables it again.
    if (const std::optional<QString> refusal = refuse_request(message)) {
        show_secure_error(*refusal);
        return;
    }
    status_bar->showMessage(QStringLiteral("\U0001F510 Sending secure request..."));
    set_ui_enabled(false);
    start_request_test(message);
}

std::optional<QString> EnhancedUnifiedQuorvane::refuse_request(const QString& message) {
    if (message.isEmpty())
        return QStringLiteral("Please enter a message");
    if (!user_data || user_data->empty())
        return QStringLiteral("Please login first");
    api_base_url = url_input->text().trimmed();
    if (api_base_url.isEmpty())
        return QStringLiteral("Please enter API URL");
    // The address actually posted to must be encrypted too, not only the one shown.
    if (!api_base_url.startsWith(standalone_https_prefix) ||
        !gemini_api_url.startsWith(standalone_https_prefix))
        return QStringLiteral("API URL must use HTTPS for security");
    return std::nullopt;
}

void EnhancedUnifiedQuorvane::start_request_test(const QString& message) {
    // user_id becomes JSON null when the user has no "id" member, and session_token becomes JSON
    // null when no token is held. Otherwise the id is copied as whatever JSON value it has.
    const auto user_id = user_data->find("id");
    Json request = Json::object();
    request["message"] = message.toStdString();
    request["user_id"] = user_id == user_data->end() ? Json(nullptr) : *user_id;
    request["session_token"] = session_token ? Json(session_token->toStdString()) : Json(nullptr);

    // The worker posts the request JSON to gemini_api_url.
    auto* next = new SecureAPIWorker(gemini_api_url, QStringLiteral("POST"), request, {}, 45);
    connect(next, &SecureAPIWorker::response_received, this,
            &EnhancedUnifiedQuorvane::handle_secure_gemini_response);
    connect(next, &SecureAPIWorker::error_occurred, this,
            &EnhancedUnifiedQuorvane::handle_secure_gemini_error);
    // The worker is deleted after its thread finishes, so nothing else deletes it.
    connect(next, &QThread::finished, next, &QObject::deleteLater);
    worker = next;
    next->start();
}

void EnhancedUnifiedQuorvane::handle_secure_gemini_response(const Json& response_data) {
    // The button is enabled first, so it comes back on both the success path and the failure path.
    set_ui_enabled(true);
    // SecureMessageReply decides whether the reply succeeded; a failure is shown like any other
    // error.
    const SecureMessageReply reply(response_data);
    if (!reply.succeeded()) {
        show_secure_error(reply.error_text());
        return;
    }
    response_text->setPlainText(ShownText::cut(reply.success_text(), ShownText::area));
    status_bar->showMessage(QStringLiteral("\u2705 Request completed securely"));
}

void EnhancedUnifiedQuorvane::handle_secure_gemini_error(const QString& error_message) {
    set_ui_enabled(true);
    // The server's text is cut before the prefix is added, and show_secure_error cuts it again for
    // each place it is shown.
    show_secure_error(QStringLiteral("\U0001F510 Request failed: ") +
                      ShownText::cut(error_message, ShownText::area));
}

// The message may carry a server's words: each place shows as much as its room takes, cut
// before anything is added, since even a copy of a reply's whole text holds the window.
void EnhancedUnifiedQuorvane::show_secure_error(const QString& message) {
    response_text->setPlainText(QStringLiteral("\u274C ") +
                                ShownText::cut(message, ShownText::area));
    // The status bar gets the shorter ShownText::line cut of the same message.
    status_bar->showMessage(ShownText::cut(message, ShownText::line));
}

void EnhancedUnifiedQuorvane::set_ui_enabled(bool enabled) {
    // Only the send button is toggled; the other inputs stay usable during a request.
    send_button->setEnabled(enabled);
}

void EnhancedUnifiedQuorvane::secure_logout() {
    // Clearing the user and the token first makes refuse_request turn away every request until the
    // next sign-in.
    user_data.reset();
    session_token.reset();
    show_signed_out();
    response_text->clear();
    input_text->clear();
    // Sign-in is asked for again at once; refusing it closes the window.
    show_secure_login_dialog();
}

void EnhancedUnifiedQuorvane::show_secure_login_dialog() {
    // The callback hands the signed-in user to handle_secure_login_success; the dialog is
    // destroyed when this function returns.
    const std::unique_ptr<StandaloneSignInDialog> dialog = SignInDialogRegistry::create(
        this, [this](const Json& user) { handle_secure_login_success(user); });
    // Without a registered dialog nobody can sign in, which is a refusal too.
    if (dialog && dialog->run() == QDialog::Accepted)
        return;
    // Reached when there is no dialog or the dialog was not accepted.
    UserDialogs::warning(this, QStringLiteral("Security Notice"),
                         QStringLiteral("Authentication required to use the application."));
    close();
}

void EnhancedUnifiedQuorvane::handle_secure_login_success(const Json& user) {
    // Stored whole; refuse_request only checks that it is not empty, and start_request_test reads
    // its "id".
    user_data = user;
    const auto email = user.find("email");
    // An email member that is not a string shows as "Unknown", the same as a missing one.
    const bool has_email = email != user.end() && email->is_string();
    // Shown, and laid out again at every resize, for the whole session.
    user_label->setText(QStringLiteral("\U0001F464 User: ") +
                        (has_email
                             ? ShownText::cut(email->get_ref<const std::string&>(), ShownText::line)
                             : QStringLiteral("Unknown")));
    session_status->setText(QStringLiteral("\U0001F7E2 Online"));
    session_status->setStyleSheet(QStringLiteral("color: #27ae60; font-size: 12px;"));
}

void EnhancedUnifiedQuorvane::show_signed_out() {
    // Also used at start-up, from add_request_test, before anyone has signed in.
    user_label->setText(QStringLiteral("\U0001F464 User: Not authenticated"));
    session_status->setText(QStringLiteral("\U0001F534 Offline"));
    session_status->setStyleSheet(QStringLiteral("color: #e74c3c; font-size: 12px;"));
}
