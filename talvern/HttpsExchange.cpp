#include "HttpsExchange.h"

#include "ChildChannel.h"
#include "ChildProcess.h"
#include "DescriptorWait.h"
#include "HttpsRequest.h"
#include "LibraryLocation.h"
#include "RelayRecord.h"
#include "TrustedTls.h"

#include <QDir>
#include <QScopeGuard>

#include <cerrno>
#include <stdexcept>

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::runtime_error channel_failure() {
    return std::runtime_error(QStringLiteral("Cannot reach the https request program: %1")
                                  .arg(qt_error_string(errno))
                                  .toStdString());
}

// Waits until descriptor has one of events, or ends_at has come: false then.
bool wait_for(int descriptor, short events, Clock::time_point ends_at) {
    const DescriptorWait::Outcome outcome = DescriptorWait::until(descriptor, events, ends_at);
    if (outcome == DescriptorWait::Outcome::failed)
        throw channel_failure();
    return outcome == DescriptorWait::Outcome::ready;
}

// Hands the request over and ends the child's input; false when the deadline came first. A
// child that stopped reading is seen when its output ends.
bool send_request(int channel, const QByteArray& request, Clock::time_point ends_at) {
    qsizetype sent = 0;
    while (sent < request.size()) {
        if (!wait_for(channel, POLLOUT, ends_at))
            return false;
        const ssize_t count = ::send(channel, request.constData() + sent,
                                     size_t(request.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count < 0)
            break;
        sent += count;
    }
    ::shutdown(channel, SHUT_WR);
    return true;
}

// Reads the child's records into reply until the end record, a breach, or the end of its output.
// It keeps to the body's cap itself; this one is kept here as well, whatever it writes.
class RecordReader {
public:
    explicit RecordReader(BoundedReply& reply)
        : reply_(reply) {}

    // Reads what the child wrote; false once nothing more is to be read.
    bool read_from(int channel) {
        char bytes[RelayRecord::max_payload_bytes];
        const ssize_t count = ::read(channel, bytes, sizeof(bytes));
        if (count < 0)
            return errno == EINTR || errno == EAGAIN;
        if (count == 0)
            return false;
        pending_.append(bytes, count);
        while (std::optional<RelayRecord> record = RelayRecord::take_from(pending_))
            if (!take(*record))
                return false;
        return true;
    }

    bool headers_ended() const { return headers_ended_; }
    bool ended() const { return ended_; }

private:
    // False once nothing more is to be read.
    bool take(const RelayRecord& record) {
        switch (record.kind) {
        case RelayRecord::Kind::Headers:
            headers_ended_ = true;
            return true;
        case RelayRecord::Kind::TooLarge:
            return too_large();
        case RelayRecord::Kind::Body:
            if (reply_.body.size() + record.payload.size() > BoundedReply::max_body_bytes)
                return too_large();
            // Room for the largest body at once, as growing it would copy it; only the part
            // written is ever resident.
            if (reply_.body.isEmpty())
                reply_.body.reserve(BoundedReply::max_body_bytes);
            reply_.body += record.payload;
            return true;
        case RelayRecord::Kind::End: {
            const RelayRecord::Ending ending = record.ending();
            reply_.status = ending.status;
            reply_.error = QNetworkReply::NetworkError(ending.error);
            reply_.error_text = ending.text;
            // Nothing else tells why: clients show one text for every failed handshake.
            if (!ending.tls_failure.isEmpty())
                qCWarning(tls_log).noquote() << ending.tls_failure;
            ended_ = true;
            return false;
        }
        }
        return false;
    }

    bool too_large() {
        reply_.breach = BoundedReply::Breach::TooLarge;
        reply_.body.clear();
        return false;
    }

    BoundedReply& reply_;
    QByteArray pending_;
    bool headers_ended_ = false;
    bool ended_ = false;
};

// What a child that wrote no end record comes to.
void take_child_end(BoundedReply& reply, int status, bool headers_ended) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == HttpsExchange::out_of_memory_status) {
        reply.breach =
            headers_ended ? BoundedReply::Breach::TooLarge : BoundedReply::Breach::HeadersTooLarge;
        reply.body.clear();
        return;
    }
    reply.error = QNetworkReply::UnknownNetworkError;
    reply.error_text = QStringLiteral("The https request program stopped unexpectedly");
}

} // namespace

HttpsExchange::HttpsExchange(std::chrono::milliseconds deadline, const QString& program)
    : deadline_(deadline)
    , program_(program) {}

QString HttpsExchange::program_path() {
    return QDir(LibraryLocation::folder()).filePath(QString::fromLatin1(program_file_name));
}

BoundedReply HttpsExchange::perform(const HttpsRequest& request) {
    BoundedReply::check_timeout(request.timeout_seconds);
    const Clock::time_point ends_at = Clock::now() + deadline_;
    BoundedReply reply;
    reply.deadline = deadline_;
    ChildChannel channel(ChildChannel::Kind::SocketPair,
                         QStringLiteral("Cannot reach the https request program"));
    // Checked here, so that the program says once why it leaves out an authority.
    ChildProcess child(QStringLiteral("the https request program"), program_,
                       {checked_extra_ca_file()}, channel.child_end(), channel.child_end());
    channel.close_child_end();
    // abort() must never reach the child once it is gone, whichever way this ends.
    const auto unwatched = qScopeGuard([this] { unwatch(); });
    if (!watch(&child)) {
        reply.aborted = true;
        return reply;
    }
    RecordReader reader(reply);
    bool in_time = send_request(channel.own_end(), request.to_bytes(), ends_at);
    while (in_time) {
        in_time = wait_for(channel.own_end(), POLLIN, ends_at);
        if (in_time && !reader.read_from(channel.own_end()))
            break;
    }
    if (unwatch()) {
        reply = BoundedReply();
        reply.aborted = true;
    } else if (!in_time) {
        reply.breach = BoundedReply::Breach::Deadline;
        reply.body.clear();
    } else if (!reader.ended() && reply.breach == BoundedReply::Breach::None) {
        take_child_end(reply, child.reap().status, reader.headers_ended());
    }
    return reply;
}

void HttpsExchange::abort() {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    if (child_)
        child_->kill();
}

bool HttpsExchange::watch(ChildProcess* child) {
    std::lock_guard lock(mutex_);
    child_ = child;
    return !aborted_;
}

bool HttpsExchange::unwatch() {
    std::lock_guard lock(mutex_);
    child_ = nullptr;
    return aborted_;
}
