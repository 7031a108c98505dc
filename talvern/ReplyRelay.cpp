#include "ReplyRelay.h"

#include "BoundedReply.h"
#include "ChildLimits.h"
#include "HttpsRequest.h"
#include "RelayRecord.h"

#include <QDebug>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslError>
#include <QStringList>

#include <algorithm>

namespace {

// The scheme, host and port of url, the port given even where it is the scheme's own.
QUrl origin_of(const QUrl& url) {
    QUrl origin;
    origin.setScheme(url.scheme());
    origin.setHost(url.host());
    origin.setPort(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
    return origin;
}

// A name a server chose, quoted as the log shows text: no character of it can end a line. QDebug
// escapes every character that is not printable; the separators of lines and paragraphs, which
// some readers take for line ends, it counts as printable, so they are escaped here as it
// escapes the others.
QString quoted(const QString& name) {
    QString text;
    QDebug(&text).nospace() << name;
    QString escaped;
    for (const QChar character : text) {
        const QChar::Category category = character.category();
        if (category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            escaped += QStringLiteral("\\u") +
                       QString::number(character.unicode(), 16).rightJustified(4, u'0').toUpper();
        else
            escaped += character;
    }
    return escaped;
}

// The errors, and the certificate they are about: all a user needs to tell why a server is not
// trusted.
QString described(const QList<QSslError>& errors) {
    QStringList texts;
    QSslCertificate certificate;
    for (const QSslError& error : errors) {
        texts << error.errorString();
        if (certificate.isNull())
            certificate = error.certificate();
    }
    if (!certificate.isNull())
        texts << QStringLiteral("certificate of %1 issued by %2")
                     .arg(quoted(certificate.subjectDisplayName()),
                          quoted(certificate.issuerDisplayName()));
    return texts.join(QStringLiteral("; "));
}

} // namespace

ReplyRelay::ReplyRelay(const HttpsRequest& request, QNetworkReply& reply, int output)
    : reply_(reply)
    , origin_(origin_of(request.url))
    , output_(output) {
    // Room for the largest body at once: growing it would copy it, and for a moment hold it
    // twice. Only the part written is ever resident.
    body_.reserve(BoundedReply::max_body_bytes);
    QObject::connect(&reply_, &QNetworkReply::metaDataChanged, &loop_, [this] { relay_headers(); });
    QObject::connect(&reply_, &QNetworkReply::readyRead, &loop_, [this] { read_body(); });
    QObject::connect(&reply_, &QNetworkReply::finished, &loop_, [this] { relay_end(); });
    QObject::connect(&reply_, &QNetworkReply::sslErrors, &loop_,
                     [this](const QList<QSslError>& errors) { tls_errors_ = described(errors); });
    // HttpsRequest::send leaves these redirects to be allowed here.
    if (request.carries_credentials)
        QObject::connect(&reply_, &QNetworkReply::redirected, &loop_,
                         [this](const QUrl& target) { verify_redirect(target); });
}

bool ReplyRelay::relay_until_finished() {
    if (reply_.isFinished())
        relay_end();
    if (!finished_)
        loop_.exec();
    return written_;
}

void ReplyRelay::verify_redirect(const QUrl& target) {
    const QUrl target_origin = origin_of(target);
    if (target_origin == origin_) {
        emit reply_.redirectAllowed();
        return;
    }
    end_refused(QStringLiteral("Redirect to %1 refused: the request carries a password or token, "
                               "which go to %2 only")
                    .arg(target_origin.toDisplayString(), origin_.toDisplayString()));
}

// A declared length over the cap is refused before any of the body is read.
void ReplyRelay::relay_headers() {
    write({RelayRecord::Kind::Headers, {}});
    const QVariant length = reply_.header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > BoundedReply::max_body_bytes)
        end_too_large();
}

// Read straight into the body's room: a copy on the way would hold each piece once more.
void ReplyRelay::read_body() {
    const qint64 available = reply_.bytesAvailable();
    if (finished_ || available <= 0)
        return;
    const qsizetype held = body_.size();
    body_.resize(held + available);
    body_.resize(held + std::max<qint64>(reply_.read(body_.data() + held, available), 0));
    if (body_.size() > BoundedReply::max_body_bytes)
        end_too_large();
}

void ReplyRelay::relay_end() {
    read_body();
    if (finished_)
        return;
    for (qsizetype sent = 0; sent < body_.size(); sent += RelayRecord::max_payload_bytes)
        write({RelayRecord::Kind::Body, body_.mid(sent, RelayRecord::max_payload_bytes)});
    const QVariant status = reply_.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    write(RelayRecord::end({status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt,
                            int(reply_.error()), reply_.errorString(), tls_failure()}));
    finish();
}

void ReplyRelay::end_too_large() {
    if (finished_)
        return;
    write({RelayRecord::Kind::TooLarge, {}});
    finish();
    reply_.abort();
}

// Empty unless the secure connection failed.
QString ReplyRelay::tls_failure() const {
    if (reply_.error() != QNetworkReply::SslHandshakeFailedError)
        return QString();
    return QStringLiteral("The secure connection to %1 failed: %2")
        .arg(origin_of(reply_.url()).toDisplayString(),
             tls_errors_.isEmpty() ? reply_.errorString() : tls_errors_);
}

// Told as a failure of the connection: no answer of the server is used.
void ReplyRelay::end_refused(const QString& text) {
    if (finished_)
        return;
    write(RelayRecord::end({std::nullopt, int(QNetworkReply::InsecureRedirectError), text, {}}));
    finish();
    reply_.abort();
}

void ReplyRelay::write(const RelayRecord& record) {
    const QByteArray bytes = record.framed();
    written_ = written_ && ChildLimits::write_all(output_, bytes.constData(), bytes.size());
}

void ReplyRelay::finish() {
    finished_ = true;
    body_.clear();
    loop_.quit();
}
