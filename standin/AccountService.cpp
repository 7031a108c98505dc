#include "AccountService.h"

#include "JsonRequest.h"
#include "PasswordRules.h"
#include "PrivatePaths.h"
#include "StandinServer.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <thread>

namespace {

using AccountJson = nlohmann::ordered_json;

// 86400 seconds, one day, for a verification link.
constexpr int verify_link_seconds = 24 * 60 * 60;
// 900 seconds, the 15 minutes the reset mail's text names.
constexpr int reset_link_seconds = 15 * 60;
// Failed sign-ins, sign-ups, reset mails and verification mails, each per account and per client
// address.
constexpr std::size_t most_attempts = 5;
constexpr auto attempt_window = std::chrono::minutes(1);

// A fixed page served by add_routes: path, heading and one paragraph of text.
struct AccountPage {
    const char* path;
    const char* title;
    const char* text;
};

// Served with status 200; title and text are escaped by html_page and paragraph.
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

// Texts of the requests that the service keeps or sends on: the longest an address can be, a
// hardware address written out, a version name.
struct BoundedText {
    // Name of the JSON member read.
    const char* member;
    // Word used in error texts, e.g. "The email address contains a control character".
    const char* label;
    // Limit in code points, counted through toUcs4, so a character outside the Basic Multilingual
    // Plane counts once.
    qsizetype most_characters;
};

// 254 code points for the address, checked before it is lowercased.
constexpr BoundedText email_text{"email", "email address", 254};
constexpr BoundedText device_text{"device_mac_address", "device address", 64};
constexpr BoundedText version_text{"version", "version", 64};
// Far above any password a person types; a longer one is refused before it is hashed.
constexpr BoundedText password_text{"password", "password", 1024};

// The title is escaped here; body is inserted as it stands, so callers pass HTML already escaped,
// as paragraph and reset_form_body make it.
std::string html_page(const QString& title, const QString& body) {
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                          "</head>\n<body><h1>%1</h1>\n%2\n</body></html>\n")
        .arg(title.toHtmlEscaped(), body)
        .toStdString();
}

void send_page(StandinServer::Response& response, int status, const QString& title,
               const QString& body) {
    response.status = status;
    response.set_content(html_page(title, body), "text/html; charset=utf-8");
}

// Escapes first, then turns each newline into <br>, so the requirements list keeps its lines;
// escaping after the replacement would show the tags as text.
QString paragraph(const QString& text) {
    return QStringLiteral("<p>%1</p>")
        .arg(text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
}

// The JSON of every failed answer: {"success": false, "error": ...}.
AccountJson failure(const QString& error) {
    return AccountJson{{"success", false}, {"error", error.toStdString()}};
}

// A text member of the request, trimmed; throws std::invalid_argument when absent or not text.
QString text_member(const AccountJson& request, const char* name) {
    const auto member = request.find(name);
    if (member == request.end() || !member->is_string())
        throw std::invalid_argument(std::string("The request needs a text member \"") + name +
                                    "\"");
    return QString::fromStdString(member->get<std::string>()).trimmed();
}

// Line and paragraph separators and invisible format characters count as control characters too.
bool has_control_character(const QString& text) {
    // Works on code points, so a surrogate pair is judged as one character.
    const QList<uint> characters = text.toUcs4();
    return std::any_of(characters.begin(), characters.end(), [](uint character) {
        switch (QChar::category(char32_t(character))) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
        }
    });
}

// Compares code points, not UTF-16 units: 254 emoji are within the e-mail bound though they take
// 508 units.
bool too_long(const QString& text, const BoundedText& bounds) {
    return text.toUcs4().size() > bounds.most_characters;
}

// E.g. "The email address is longer than 254 characters".
QString too_long_text(const BoundedText& bounds) {
    return QStringLiteral("The %1 is longer than %2 characters")
        .arg(QString::fromUtf8(bounds.label))
        .arg(bounds.most_characters);
}

// As text_member; also throws when the text is too long or holds a control character.
QString bounded_member(const AccountJson& request, const BoundedText& bounds) {
    // Length is tested before control characters, so an overlong text reports its length only.
    const QString text = text_member(request, bounds.member);
    if (too_long(text, bounds))
        throw std::invalid_argument(too_long_text(bounds).toStdString());
    if (has_control_character(text))
        throw std::invalid_argument("The " + std::string(bounds.label) +
                                    " contains a control character");
    return text;
}

// As text_member; also throws when the password is too long. Any character may be in it.
QString password_member(const AccountJson& request) {
    const QString password = text_member(request, password_text.member);
    if (too_long(password, password_text))
        throw std::invalid_argument(too_long_text(password_text).toStdString());
    return password;
}

// Lowercased after the checks, so addresses that differ only in case reach the same account and
// the same limiter entries.
QString email_member(const AccountJson& request) {
    return bounded_member(request, email_text).toLower();
}

bool plausible_email(const QString& email) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]+")));
    return pattern.match(email).hasMatch();
}

// Singular only for exactly one: 1 gives "1 second", 30 gives "30 seconds".
QString seconds_text(long long seconds) {
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

// A refusal with the seconds the client is to wait before it tries again.
AccountJson refused(StandinServer::Response& response, int status, std::chrono::seconds wait,
                    const QString& reason) {
    // Retry-After carries the whole seconds, e.g. a wait of 42 gives "Retry-After: 42" and "...
    // Please try again in 42 seconds."
    response.status = status;
    response.set_header("Retry-After", std::to_string(wait.count()));
    return failure(
        QStringLiteral("%1. Please try again in %2.").arg(reason, seconds_text(wait.count())));
}

// The 429 for an attempt the limiter refuses; none when it counts it.
std::optional<AccountJson> limit_refusal(AttemptLimiter& limiter, const QString& email,
                                         const StandinServer::Request& http,
                                         StandinServer::Response& response, const char* reason) {
    std::chrono::seconds wait{};
    // What start returns is only tested, never kept, so unlike sign-ins these attempts are never
    // taken back.
    if (limiter.start(email.toStdString(), http.remote_addr, wait))
        return std::nullopt;
    return refused(response, 429, wait, QString::fromUtf8(reason));
}

// One place of a room, held for the object's life when one was free.
struct RoomPlace {
    // try_acquire does not wait: when the room is full, held is false and the caller refuses at
    // once.
    explicit RoomPlace(std::counting_semaphore<>& room)
        : room(room)
        , held(room.try_acquire()) {}
    // Releases only a place it took, so a refused request leaves the count unchanged.
    ~RoomPlace() {
        if (held)
            room.release();
    }
    // Not copyable: a copy would release the same place twice.
    RoomPlace(const RoomPlace&) = delete;
    RoomPlace& operator=(const RoomPlace&) = delete;

    std::counting_semaphore<>& room;
    const bool held;
};

// Posts of JSON objects: a malformed request gets 400, a failure of the store 500. The answer
// may set another status and headers on the response.
template <typename Answer> StandinServer::Handler json_route(Answer answer) {
    return [answer](const StandinServer::Request& request, StandinServer::Response& response) {
        // Set before the answer runs, so an answer that sets no status replies 200.
        response.status = 200;
        AccountJson reply;
        try {
            reply = answer(JsonRequest::object(request.body), request, response);
        } catch (const std::invalid_argument& error) {
            response.status = 400;
            reply = failure(QString::fromUtf8(error.what()));
        } catch (const std::exception& error) {
            response.status = 500;
            reply = failure(QString::fromUtf8(error.what()));
        }
        // Every outcome, success or failure, is sent as JSON.
        response.set_content(reply.dump(), "application/json");
    };
}

// An absent field gives the empty text, which is passed on like any other token.
QString form_field(const StandinServer::Request& request, const char* name) {
    return request.has_param(name) ? QString::fromStdString(request.get_param_value(name))
                                   : QString();
}

// Half the processors: the rest stay for requests that hash nothing.
std::size_t hashing_slots() {
    // hardware_concurrency may return 0; the max keeps at least one slot, e.g. 1 processor gives 1
    // / 2 = 0, raised to 1.
    return std::max(1U, std::thread::hardware_concurrency() / 2);
}

// Sign-ups hashing or waiting to hash at once: half the hashing slots, so that sign-ins always
// find the other half.
std::ptrdiff_t sign_up_places() {
    // E.g. 8 processors give 4 hashing slots and 2 sign-up places; 1 to 3 processors give 1 slot
    // and 1 place.
    return std::ptrdiff_t(std::max<std::size_t>(1, hashing_slots() / 2));
}

QString data_folder_made(const QString& folder) {
    // Cleaned before it is made, so a trailing slash or ".." segment names the same folder.
    const QString path = QDir::cleanPath(folder);
    PrivatePaths::make_folder(path);
    return path;
}

// The problem paragraph appears only after a failed post; the token is escaped because it is
// written back into an attribute.
QString reset_form_body(const QString& token, const QString& problem) {
    return (problem.isEmpty() ? QString() : paragraph(problem)) +
           paragraph(PasswordRules::requirements_text()) +
           QStringLiteral("<form method=\"post\" action=\"/reset-password\">"
                          "<input type=\"hidden\" name=\"token\" value=\"%1\">"
                          "<input type=\"password\" name=\"password\" minlength=\"8\">"
                          "<button type=\"submit\">Save</button></form>")
               .arg(token.toHtmlEscaped());
}

// One answer, status 400, for tokens that are unknown, used or expired alike.
void send_link_not_valid(StandinServer::Response& response, const char* link) {
    send_page(response, 400, QStringLiteral("Link not valid"),
              paragraph(QStringLiteral("This %1 link is unknown, used or expired.")
                            .arg(QString::fromUtf8(link))));
}

} // namespace

// data_folder_made runs while store_'s argument is evaluated, so the folder exists before the
// store opens its file; each limiter keeps its own counts, so failed sign-ins do not use up reset
// mails.
AccountService::AccountService(const QString& data_folder, int hashing_rounds)
    : store_(QDir(data_folder_made(data_folder)).filePath(QStringLiteral("accounts.sqlite")))
    , outbox_(QDir(data_folder).filePath(QStringLiteral("outbox")))
    , sign_ins_(most_attempts, attempt_window)
    , sign_ups_(most_attempts, attempt_window)
    , reset_mails_(most_attempts, attempt_window)
    , verify_mails_(most_attempts, attempt_window)
    , hashing_(hashing_slots())
    , hasher_(hashing_rounds)
    , sign_up_room_(sign_up_places()) {}

// Prefix of every mailed link, e.g. address + "/verify?token=" + token.
void AccountService::set_public_address(const QString& address) {
    public_address_ = address;
}

void AccountService::add_routes(StandinServer& server) {
    // Requests waiting for their turn to hash would hold the stop for seconds.
    server.when_stopping([this] { hashing_.shut(); });
    // Each JSON route wraps a member function in json_route, which supplies parsing and the error
    // statuses.
    server.post("/api/login",
                json_route([this](const Json& body, const StandinServer::Request& request,
                                  StandinServer::Response& response) {
                    return login(body, request, response);
                }));
    server.post("/api/signup",
                json_route([this](const Json& body, const StandinServer::Request& request,
                                  StandinServer::Response& response) {
                    return signup(body, request, response);
                }));
    server.post("/api/forgot-password",
                json_route([this](const Json& body, const StandinServer::Request& request,
                                  StandinServer::Response& response) {
                    return forgot_password(body, request, response);
                }));
    server.post("/api/resend-verification",
                json_route([this](const Json& body, const StandinServer::Request& request,
                                  StandinServer::Response& response) {
                    return resend_verification(body, request, response);
                }));
    // Link pages are plain handlers that write their own HTML and status, with no JSON wrapping.
    server.get("/verify",
               [this](const StandinServer::Request& request, StandinServer::Response& response) {
                   verify_page(request, response);
               });
    server.get("/reset-password",
               [this](const StandinServer::Request& request, StandinServer::Response& response) {
                   reset_form(request, response);
               });
    server.post("/reset-password",
                [this](const StandinServer::Request& request, StandinServer::Response& response) {
                    reset_password(request, response);
                });
    // page is captured by value; account_pages is static, so the texts it points to outlive the
    // server.
    for (const AccountPage& page : account_pages) {
        server.get(page.path,
                   [page](const StandinServer::Request&, StandinServer::Response& response) {
                       send_page(response, 200, QString::fromUtf8(page.title),
                                 paragraph(QString::fromUtf8(page.text)));
                   });
    }
}

std::optional<AccountService::Demo> AccountService::create_demo_account_once() {
    // Only an empty store gets the demo account; on later starts nothing is made and no password
    // is returned.
    if (!store_.is_empty())
        return std::nullopt;
    // Random letters and digits, plus one of each kind the sign-up rules ask for.
    const Demo demo{QStringLiteral("demo@quorvane.test"),
                    PasswordHasher::random_token(16) + QStringLiteral("Aa1!")};
    // Made already verified, so it can sign in without a mail.
    store_.create({demo.email, hasher_.hash(demo.password), true}, QString());
    return demo;
}

AccountService::Json AccountService::login(const Json& request, const StandinServer::Request& http,
                                           StandinServer::Response& response) {
    // Both members are read before the limiter, so a malformed request costs no attempt.
    const QString email = email_member(request);
    const QString password = password_member(request);
    std::chrono::seconds wait{};
    // Every sign-in is counted; a match gives it back below, so only wrong passwords use up the
    // limit.
    const auto attempt = sign_ins_.start(email.toStdString(), http.remote_addr, wait);
    if (!attempt) {
        return refused(response, 429, wait, QStringLiteral("Too many failed sign-in attempts"));
    }
    const auto account = store_.find(email);
    // An unknown address goes to verify_unknown instead of returning early, so both cases pass
    // through the hashing slots.
    const bool matches = hashing_.run(http.remote_addr, [&] {
        return account ? PasswordHasher::verify(password, account->password)
                       : hasher_.verify_unknown(password);
    });
    // The same message for an unknown address and a wrong password.
    if (!matches)
        return failure(QStringLiteral("Invalid email or password"));
    // A correct password frees its attempt even when the account is not yet verified.
    sign_ins_.take_back(*attempt);
    if (!account->verified)
        return failure(QStringLiteral("Please verify your email address before signing in"));
    return Json{{"success", true},
                {"message", "Signed in"},
                {"user", {{"email", email.toStdString()}, {"verified", true}}}};
}

AccountService::Json AccountService::signup(const Json& request, const StandinServer::Request& http,
                                            StandinServer::Response& response) {
    const QString email = email_member(request);
    const QString password = password_member(request);
    // Held for the whole handler, hashing included; a full room gives 503 with Retry-After 1
    // before any limiter counts.
    const RoomPlace place(sign_up_room_);
    if (!place.held)
        return refused(response, 503, std::chrono::seconds(1),
                       QStringLiteral("The service is busy creating other accounts"));
    // Counted before the other checks, so invalid or duplicate sign-ups use up the limit too.
    if (auto refusal = limit_refusal(sign_ups_, email, http, response, "Too many sign-up attempts"))
        return *refusal;
    // Read only to check it: a missing or bad version refuses the request with 400 though its
    // value is not kept.
    bounded_member(request, version_text);
    const QString device = bounded_member(request, device_text);
    if (!plausible_email(email))
        return failure(QStringLiteral("Invalid email address"));
    // The first failing rule's message goes back, e.g. "Password must contain at least one
    // number".
    const auto [strong, problem] = PasswordRules::check_strength(password);
    if (!strong)
        return failure(problem);
    // Hashed before the store is asked, so a duplicate address still costs one hash.
    const auto hash = hashing_.run(http.remote_addr, [&] { return hasher_.hash(password); });
    const auto token =
        store_.create_with_verify_link({email, hash, false}, device, verify_link_seconds);
    // No token means the address already has an account.
    if (!token)
        return failure(QStringLiteral("An account with this email already exists"));
    mail_verification_link(email, *token);
    // 201 only for a created account; the failures above keep 200.
    response.status = 201;
    return Json{{"success", true},
                {"message", "Account created. Please check your email to verify it."}};
}

AccountService::Json AccountService::forgot_password(const Json& request,
                                                     const StandinServer::Request& http,
                                                     StandinServer::Response& response) {
    const QString email = email_member(request);
    // The limit is checked before the lookup, so requests for unknown addresses count too.
    if (auto refusal =
            limit_refusal(reset_mails_, email, http, response, "Too many password reset requests"))
        return *refusal;
    if (!store_.find(email))
        return failure(QStringLiteral("Email address not found"));
    // A new reset link valid for 900 seconds, matching the 15 minutes the mail states.
    const QString token =
        store_.issue_link(email, AccountStore::LinkKind::Reset, reset_link_seconds);
    outbox_.send(email, QStringLiteral("reset"), QStringLiteral("Reset your password"),
                 QStringLiteral("Open this link within 15 minutes to choose a new password:\n%1")
                     .arg(public_address_ + QStringLiteral("/reset-password?token=") + token));
    return Json{{"success", true}, {"message", "Password reset email sent"}};
}

AccountService::Json AccountService::resend_verification(const Json& request,
                                                         const StandinServer::Request& http,
                                                         StandinServer::Response& response) {
    const QString email = email_member(request);
    if (auto refusal = limit_refusal(verify_mails_, email, http, response,
                                     "Too many verification email requests"))
        return *refusal;
    const auto account = store_.find(email);
    if (!account)
        return failure(QStringLiteral("Email address not found"));
    // Checked after the limiter, so this refusal counts as an attempt too.
    if (account->verified)
        return failure(QStringLiteral("Email is already verified"));
    mail_verification_link(
        email, store_.issue_link(email, AccountStore::LinkKind::Verify, verify_link_seconds));
    return Json{{"success", true}, {"message", "Verification email sent"}};
}

// The link leads to verify_page through the /verify route.
void AccountService::mail_verification_link(const QString& email, const QString& token) {
    outbox_.send(email, QStringLiteral("verify"), QStringLiteral("Verify your email address"),
                 QStringLiteral("Open this link to verify your email address:\n%1")
                     .arg(public_address_ + QStringLiteral("/verify?token=") + token));
}

void AccountService::verify_page(const StandinServer::Request& request,
                                 StandinServer::Response& response) {
    // Yields the verified address, or nothing when the token does not verify.
    const auto email = store_.verify(form_field(request, "token"));
    if (!email)
        return send_link_not_valid(response, "verification");
    send_page(response, 200, QStringLiteral("Email verified"),
              paragraph(QStringLiteral("%1 is verified. You can sign in now.").arg(*email)));
}

void AccountService::reset_form(const StandinServer::Request& request,
                                StandinServer::Response& response) const {
    const QString token = form_field(request, "token");
    // Only peeks, so the link stays usable for the post that follows.
    if (!store_.peek_link(token, AccountStore::LinkKind::Reset))
        return send_link_not_valid(response, "reset");
    send_page(response, 200, QStringLiteral("Choose a new password"),
              reset_form_body(token, QString()));
}

void AccountService::reset_password(const StandinServer::Request& request,
                                    StandinServer::Response& response) {
    const QString token = form_field(request, "token");
    // Trimmed as the sign-in dialog trims what it sends.
    const QString password = form_field(request, "password").trimmed();
    // Peeked again on post, since the link may have expired or been used after the form was shown.
    if (!store_.peek_link(token, AccountStore::LinkKind::Reset))
        return send_link_not_valid(response, "reset");
    // Too long or weak passwords show the form again with the problem and status 400, keeping the
    // same token.
    if (too_long(password, password_text))
        return send_page(response, 400, QStringLiteral("Choose a new password"),
                         reset_form_body(token, too_long_text(password_text)));
    const auto [strong, problem] = PasswordRules::check_strength(password);
    if (!strong)
        return send_page(response, 400, QStringLiteral("Choose a new password"),
                         reset_form_body(token, problem));
    // Hashed before the link is used up, so reset_password can still refuse it, e.g. on a second
    // post of the same form.
    const auto hash = hashing_.run(request.remote_addr, [&] { return hasher_.hash(password); });
    const auto email = store_.reset_password(token, hash);
    if (!email)
        return send_link_not_valid(response, "reset");
    // Sent only when the store has taken the new hash for this token's account.
    send_page(
        response, 200, QStringLiteral("Password changed"),
        paragraph(
            QStringLiteral("The password of %1 is changed. You can sign in now.").arg(*email)));
}
