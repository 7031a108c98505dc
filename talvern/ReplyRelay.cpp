#include "ReplyRelay.h"

#include "BoundedReply.h"
#include "ChildLimits.h"
#include "RelayRecord.h"

#include <QNetworkReply>

#include <algorithm>

ReplyRelay::ReplyRelay(QNetworkReply& reply, int output)
    : reply_(reply)
    , output_(output) {
    // Room for the largest body at once: growing it would copy it, and for a moment hold it
    // twice. Only the part written is ever resident.
    body_.reserve(BoundedReply::max_body_bytes);
    QObject::connect(&reply_, &QNetworkReply::metaDataChanged, &loop_, [this] { relay_headers(); });
    QObject::connect(&reply_, &QNetworkReply::readyRead, &loop_, [this] { read_body(); });
    QObject::connect(&reply_, &QNetworkReply::finished, &loop_, [this] { relay_end(); });
}

bool ReplyRelay::relay_until_finished() {
    if (reply_.isFinished())
        relay_end();
    if (!finished_)
        loop_.exec();
    return written_;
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
                            int(reply_.error()), reply_.errorString()}));
    finish();
}

void ReplyRelay::end_too_large() {
    if (finished_)
        return;
    write({RelayRecord::Kind::TooLarge, {}});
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
