#include "BoundedReply.h"

#include "TrustedTls.h"

#include <QEventLoop>
#include <QLocale>
#include <QNetworkReply>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace {

constexpr int reply_excerpt_characters = 200;

int milliseconds_capped(qint64 seconds) {
    return int(std::min<qint64>(seconds * 1000, INT_MAX));
}

} // namespace

QString BoundedReply::refusal_of(const QUrl& url) {
    if (url.scheme() == QLatin1String("https"))
        return QString();
    return QStringLiteral("Only https addresses are accepted, not \"%1\"")
        .arg(url.toDisplayString());
}

QNetworkRequest BoundedReply::request_to(const QUrl& url, int timeout_seconds) {
    if (timeout_seconds <= 0)
        throw std::invalid_argument("The time-out must be a positive number of seconds");
    QNetworkRequest request(url);
    request.setSslConfiguration(trusted_tls_configuration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(milliseconds_capped(timeout_seconds));
    // The body is then counted as it arrives, and nothing small can expand into something huge.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

// An exchange that needs longer than three time-outs is dripping or without end.
std::chrono::milliseconds BoundedReply::deadline_for(int timeout_seconds) {
    return std::chrono::seconds(qint64(timeout_seconds) * 3);
}

QString BoundedReply::excerpt(const QString& text) {
    if (text.size() <= reply_excerpt_characters)
        return text;
    qsizetype cut = reply_excerpt_characters;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("… (%1 characters in all)").arg(text.size());
}

BoundedReply::BoundedReply(QNetworkReply& reply, std::chrono::milliseconds deadline)
    : reply_(reply)
    , deadline_duration_(deadline) {
    // Qt then reads no further ahead than this, whatever the server sends.
    reply_.setReadBufferSize(qint64(1) << 20);
    QObject::connect(&reply_, &QNetworkReply::metaDataChanged, &deadline_,
                     [this] { check_declared_length(); });
    QObject::connect(&reply_, &QNetworkReply::readyRead, &deadline_, [this] { read_available(); });
    deadline_.setSingleShot(true);
    deadline_.callOnTimeout([this] { end_early(Breach::Deadline); });
    deadline_.start(int(std::min<qint64>(deadline_duration_.count(), INT_MAX)));
}

void BoundedReply::wait_until_finished() {
    if (reply_.isFinished())
        return;
    QEventLoop loop;
    QObject::connect(&reply_, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

QString BoundedReply::breach_text() const {
    switch (breach_) {
    case Breach::None:
        return QString();
    case Breach::Deadline:
        return QStringLiteral("Timed out: no complete answer within %1 seconds")
            .arg(QString::number(double(deadline_duration_.count()) / 1000, 'g',
                                 QLocale::FloatingPointShortest));
    case Breach::TooLarge:
        return QStringLiteral("The answer is larger than %1 MiB").arg(max_body_bytes >> 20);
    }
    return QString();
}

QByteArray BoundedReply::take_body() {
    read_available();
    return std::move(body_);
}

void BoundedReply::read_available() {
    if (breach_ != Breach::None)
        return;
    body_ += reply_.readAll();
    if (body_.size() > max_body_bytes)
        end_early(Breach::TooLarge);
}

// A declared length over the cap is refused before any of the body is read.
void BoundedReply::check_declared_length() {
    const QVariant length = reply_.header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > max_body_bytes)
        end_early(Breach::TooLarge);
}

void BoundedReply::end_early(Breach breach) {
    if (breach_ != Breach::None || reply_.isFinished())
        return;
    breach_ = breach;
    body_.clear();
    reply_.abort();
}
