#include "AccountService.h"

#include <httplib.h>

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include <array>
#include <stdexcept>

namespace {

using AccountJson = nlohmann::ordered_json;

constexpr int verify_link_seconds = 24 * 60 * 60;
constexpr int reset_link_seconds = 15 * 60;

struct AccountPage {
    const char* path;
    const char* title;
    const char* text;
};

const std::array<AccountPage, 4> account_pages{{
    {"/documentation", "Documentation",
     "Sign in, choose an activity type and a lesson file, generate the items, review them and "
     "export an H5P package."},
    {"/contact", "Contact", "This is a local stand-in service; there is nobody to contact."},
    {"/terms", "Terms of Service",
     "The stand-in service is for development and testing only. Accounts here are not real."},
    {"/privacy", "Privacy Policy",
     "Accounts are kept in a local file; passwords only as salted slow hashes. Nothing leaves "
     "this machine."},
}};

std::string html_page(const QString& title, const QString& body) {
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                          "</head>\n<body><h1>%1</h1>\n%2\n</body></html>\n")
        .arg(title.toHtmlEscaped(), body)
        .toStdString();
}

void send_page(httplib::Response& response, int status, const QString& title, const QString& body) {
    response.status = status;
    response.set_content(html_page(title, body), "text/html; charset=utf-8");
}

AccountJson failure(const char* error) {
    return AccountJson{{"success", false}, {"error", error}};
}

// A text member of the request, trimmed; throws std::invalid_argument when absent or not text.
QString text_member(const AccountJson& request, const char* name) {
    const auto member = request.find(name);
    if (member == request.end() || !member->is_string())
        throw std::invalid_argument(std::string("The request needs a text member \"") + name +
                                    "\"");
    return QString::fromStdString(member->get<std::string>()).trimmed();
}

QString email_member(const AccountJson& request) {
    return text_member(request, "email").toLower();
}

bool plausible_email(const QString& email) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]+")));
    return pattern.match(email).hasMatch();
}

// Posts of JSON objects: a malformed request gets 400, a failure of the store 500.
template <typename Answer> httplib::Server::Handler json_route(Answer answer) {
    return [answer](const httplib::Request& request, httplib::Response& response) {
        int status = 200;
        AccountJson reply;
        try {
            const AccountJson body = AccountJson::parse(request.body, nullptr, false);
            if (!body.is_object())
                throw std::invalid_argument("The request body must be a JSON object");
            reply = answer(body, status);
        } catch (const std::invalid_argument& error) {
            status = 400;
            reply = failure(error.what());
        } catch (const std::exception& error) {
            status = 500;
            reply = failure(error.what());
        }
        response.status = status;
        response.set_content(reply.dump(), "application/json");
    };
}

QString form_field(const httplib::Request& request, const char* name) {
    return request.has_param(name) ? QString::fromStdString(request.get_param_value(name))
                                   : QString();
}

} // namespace

AccountService::AccountService(const QString& data_folder)
    : store_((QDir().mkpath(data_folder), QDir(data_folder).filePath("accounts.sqlite")))
    , outbox_(QDir(data_folder).filePath("outbox")) {}

void AccountService::set_public_address(const QString& address) {
    public_address_ = address;
}

void AccountService::add_routes(httplib::Server& server) {
    server.Post("/api/login",
                json_route([this](const Json& request, int&) { return login(request); }));
    server.Post("/api/signup", json_route([this](const Json& request, int& status) {
                    return signup(request, status);
                }));
    server.Post("/api/forgot-password",
                json_route([this](const Json& request, int&) { return forgot_password(request); }));
    server.Post("/api/resend-verification", json_route([this](const Json& request, int&) {
                    return resend_verification(request);
                }));
    server.Get("/verify", [this](const httplib::Request& request, httplib::Response& response) {
        verify_page(request, response);
    });
    server.Get("/reset-password",
               [this](const httplib::Request& request, httplib::Response& response) {
                   reset_form(request, response);
               });
    server.Post("/reset-password",
                [this](const httplib::Request& request, httplib::Response& response) {
                    reset_password(request, response);
                });
    for (const AccountPage& page : account_pages) {
        server.Get(page.path, [page](const httplib::Request&, httplib::Response& response) {
            send_page(response, 200, QString::fromUtf8(page.title),
                      QStringLiteral("<p>%1</p>").arg(QString::fromUtf8(page.text)));
        });
    }
}

std::optional<AccountService::Demo> AccountService::create_demo_account_once() {
    if (!store_.is_empty())
        return std::nullopt;
    // Random letters and digits, plus one of each kind the sign-up rules ask for.
    const Demo demo{QStringLiteral("demo@quorvane.test"),
                    PasswordHasher::random_token(16) + QStringLiteral("Aa1!")};
    store_.create({demo.email, PasswordHasher::hash(demo.password), true}, QString());
    return demo;
}

AccountService::Json AccountService::login(const Json& request) const {
    const QString email = email_member(request);
    const QString password = text_member(request, "password");
    const auto account = store_.find(email);
    if (!account || !PasswordHasher::verify(password, account->password))
        return failure("Invalid email or password");
    if (!account->verified)
        return failure("Please verify your email address before signing in");
    return Json{{"success", true},
                {"message", "Signed in"},
                {"user", {{"email", email.toStdString()}, {"verified", true}}}};
}

AccountService::Json AccountService::signup(const Json& request, int& status) {
    const QString email = email_member(request);
    const QString password = text_member(request, "password");
    text_member(request, "version");
    const QString device = text_member(request, "device_mac_address");
    if (!plausible_email(email))
        return failure("Invalid email address");
    if (password.toUcs4().size() < 8)
        return failure("Password must be at least 8 characters");
    if (!store_.create({email, PasswordHasher::hash(password), false}, device))
        return failure("An account with this email already exists");
    mail_verification_link(email);
    status = 201;
    return Json{{"success", true},
                {"message", "Account created. Please check your email to verify it."}};
}

AccountService::Json AccountService::forgot_password(const Json& request) {
    const QString email = email_member(request);
    if (!store_.find(email))
        return failure("Email address not found");
    const QString token =
        store_.issue_link(email, AccountStore::LinkKind::Reset, reset_link_seconds);
    outbox_.send(email, QStringLiteral("reset"), QStringLiteral("Reset your password"),
                 QStringLiteral("Open this link within 15 minutes to choose a new password:\n%1")
                     .arg(public_address_ + QStringLiteral("/reset-password?token=") + token));
    return Json{{"success", true}, {"message", "Password reset email sent"}};
}

AccountService::Json AccountService::resend_verification(const Json& request) {
    const QString email = email_member(request);
    const auto account = store_.find(email);
    if (!account)
        return failure("Email address not found");
    if (account->verified)
        return failure("Email is already verified");
    mail_verification_link(email);
    return Json{{"success", true}, {"message", "Verification email sent"}};
}

void AccountService::mail_verification_link(const QString& email) {
    const QString token =
        store_.issue_link(email, AccountStore::LinkKind::Verify, verify_link_seconds);
    outbox_.send(email, QStringLiteral("verify"), QStringLiteral("Verify your email address"),
                 QStringLiteral("Open this link to verify your email address:\n%1")
                     .arg(public_address_ + QStringLiteral("/verify?token=") + token));
}

void AccountService::verify_page(const httplib::Request& request, httplib::Response& response) {
    const auto email =
        store_.redeem_link(form_field(request, "token"), AccountStore::LinkKind::Verify);
    if (!email)
        return send_page(
            response, 400, QStringLiteral("Link not valid"),
            QStringLiteral("<p>This verification link is unknown, used or expired.</p>"));
    store_.set_verified(*email);
    send_page(
        response, 200, QStringLiteral("Email verified"),
        QStringLiteral("<p>%1 is verified. You can sign in now.</p>").arg(email->toHtmlEscaped()));
}

void AccountService::reset_form(const httplib::Request& request,
                                httplib::Response& response) const {
    const QString token = form_field(request, "token");
    if (!store_.peek_link(token, AccountStore::LinkKind::Reset))
        return send_page(response, 400, QStringLiteral("Link not valid"),
                         QStringLiteral("<p>This reset link is unknown, used or expired.</p>"));
    send_page(response, 200, QStringLiteral("Choose a new password"),
              QStringLiteral("<form method=\"post\" action=\"/reset-password\">"
                             "<input type=\"hidden\" name=\"token\" value=\"%1\">"
                             "<input type=\"password\" name=\"password\" minlength=\"8\">"
                             "<button type=\"submit\">Save</button></form>")
                  .arg(token.toHtmlEscaped()));
}

void AccountService::reset_password(const httplib::Request& request, httplib::Response& response) {
    const QString password = form_field(request, "password");
    if (password.toUcs4().size() < 8)
        return send_page(response, 400, QStringLiteral("Password too short"),
                         QStringLiteral("<p>The password needs at least 8 characters.</p>"));
    const auto email =
        store_.redeem_link(form_field(request, "token"), AccountStore::LinkKind::Reset);
    if (!email)
        return send_page(response, 400, QStringLiteral("Link not valid"),
                         QStringLiteral("<p>This reset link is unknown, used or expired.</p>"));
    store_.set_password(*email, PasswordHasher::hash(password));
    send_page(response, 200, QStringLiteral("Password changed"),
              QStringLiteral("<p>The password of %1 is changed. You can sign in now.</p>")
                  .arg(email->toHtmlEscaped()));
}
