/*
 * Builds the bounds and texts for one bounded exchange. refusal_of screens an address's scheme,
 * request_to checks the time-out and then sets verified TLS, the redirect policy, the per-wait
 * time-out and an identity encoding, and deadline_for triples the time-out for the whole exchange.
 * excerpt and breach_text turn a long answer or a broken bound into one line; breach_text reads
 * the breach, deadline and caps of the reply it is called on.
 */
#include "BoundedReply.h"

#include "TrustedTls.h"

#include <QLocale>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace {

// Counted in QString units, so a character outside the basic plane takes two.
constexpr int reply_excerpt_characters = 200;

// Multiplied in qint64 so no int overflows, then capped for setTransferTimeout's int: 3,000,000
// seconds gives 3,000,000,000 ms, which becomes INT_MAX.
int milliseconds_capped(qint64 seconds) {
    return int(std::min<qint64>(seconds * 1000, INT_MAX));
}

} // namespace

QString BoundedReply::refusal_of(const QUrl& url) {
    if (url.scheme() == QLatin1String("https"))
        return QString();
    // toDisplayString leaves out any password in the address.
    return QStringLiteral("Only https addresses are accepted, not \"%1\"")
        .arg(url.toDisplayString());
}

void BoundedReply::check_timeout(int timeout_seconds) {
    if (timeout_seconds <= 0)
        throw std::invalid_argument("The time-out must be a positive number of seconds");
}

QNetworkRequest BoundedReply::request_to(const QUrl& url, int timeout_seconds,
                                         const QString& extra_ca_file) {
    // Checked first, so a bad time-out throws before any TLS configuration is built.
    check_timeout(timeout_seconds);
    QNetworkRequest request(url);
    request.setSslConfiguration(trusted_tls_configuration(extra_ca_file));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(milliseconds_capped(timeout_seconds));
    // The body is then counted as it arrives, and nothing small can expand into something huge.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

// An exchange that needs longer than three time-outs is dripping or without end.
std::chrono::milliseconds BoundedReply::deadline_for(int timeout_seconds) {
    // Multiplied in qint64, so even INT_MAX seconds cannot overflow; 30 seconds gives 90,000 ms.
    return std::chrono::seconds(qint64(timeout_seconds) * 3);
}

QString BoundedReply::excerpt(const QString& text) {
    if (text.size() <= reply_excerpt_characters)
        return text;
    qsizetype cut = reply_excerpt_characters;
    // Keeps a surrogate pair whole: if unit 199 is a high surrogate, only 199 units are kept.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("… (%1 characters in all)").arg(text.size());
}

QString BoundedReply::breach_text() const {
    switch (breach) {
    case Breach::None:
        return QString();
    case Breach::Deadline:
        // Shortest form, so 90,000 ms reads "90" and 1,500 ms reads "1.5".
        return QStringLiteral("Timed out: no complete answer within %1 seconds")
            .arg(QString::number(double(deadline.count()) / 1000, 'g',
                                 QLocale::FloatingPointShortest));
    case Breach::TooLarge:
        return QStringLiteral("The answer is larger than %1 MiB").arg(max_body_bytes >> 20);
    case Breach::HeadersTooLarge:
        return QStringLiteral("The answer's headers are larger than %1 MiB")
            .arg(max_header_bytes >> 20);
    }
    // Reached only for a value outside the enum's four.
    return QString();
}
