// An account backend's answer body, as a success and as a failure, through the request worker's
// decoding and every text the sign-in dialog makes of it. Nothing may fail; a success is an
// object within the depth bound; every text shown holds no bidirectional control and has room
// in the dialog, in length and in lines, whatever the server sent.

#include "AccountReplies.h"
#include "JsonDepth.h"
#include "SecureAPIWorker.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <variant>

namespace {

// The server's part is cut at 300 characters; the dialog's own words around it are far shorter.
constexpr qsizetype longest_shown_text = 600;
// The server's part is cut after three lines; the dialog adds at most two of its own.
constexpr qsizetype most_shown_lines = 5;

qsizetype lines_of(const QString& text) {
    qsizetype lines = 1;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        const bool crlf = c == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n';
        if (c == u'\n' || (c == u'\r' && !crlf) || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            ++lines;
    }
    return lines;
}

bool is_explicit_direction_control(QChar c) {
    switch (c.direction()) {
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

void check_shown(const std::optional<QString>& text) {
    if (!text)
        return;
    if (text->size() > longest_shown_text || lines_of(*text) > most_shown_lines)
        std::abort();
    for (const QChar c : *text)
        if (is_explicit_direction_control(c))
            std::abort();
}

void check_reply(const Json& reply) {
    if (!reply.is_object())
        std::abort();
    JsonDepth::check(reply);
    const Json user = AccountReplies::user_of(reply);
    if (!user.is_object())
        std::abort();
    AccountReplies::succeeded(reply);
    check_shown(AccountReplies::login_failure_text(reply, 1, 5));
    check_shown(AccountReplies::signup_text(reply));
    check_shown(AccountReplies::password_reset_text(reply));
    check_shown(AccountReplies::verification_text(reply));
}

void check_answer(int status, const QByteArray& body) {
    const auto outcome = SecureAPIWorker::outcome_of_answer(status, body);
    if (const auto* reply = std::get_if<Json>(&outcome))
        return check_reply(*reply);
    const QString& failure = std::get<QString>(outcome);
    check_shown(AccountReplies::secure_error_text(failure));
    check_shown(AccountReplies::recovery_error_text(failure));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    check_answer(200, body);
    check_answer(400, body);
    return 0;
}
