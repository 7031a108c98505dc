// Takes the https request program's place in the tests of what HttpsExchange keeps to itself,
// whatever that program writes: it reads its request as the real one does, then, instead of
// sending it, acts as the request's path says:
//   /unknown-record  writes a record no relay writes
//   /body-past-cap   writes a body one record longer than BoundedReply::max_body_bytes, and an
//                    end
//   /hold            writes nothing for a minute, then an end
//   /drip            writes the end of the headers, then a byte of body every 100 ms for a
//                    minute, then an end
//   /limits          writes the limits it holds to as a body ("processor time SECONDS, address
//                    space BYTES", each soft limit or "unlimited"), and an end
//   /time-out        writes the request's time-out as the AI proxy's reply,
//                    {"success":true,"response":SECONDS}, and an end
//   /quit            writes nothing, and ends with status 1 once FILE of a query "until=FILE"
//                    exists, or after the hold
// A query of "seconds=N" holds or drips for N seconds instead of a minute; one of "read=FILE"
// makes FILE once the request has been read.

#include "BoundedReply.h"
#include "ChildLimits.h"
#include "HttpsExchange.h"
#include "HttpsRequest.h"
#include "RelayRecord.h"

#include <QFile>
#include <QUrlQuery>

#include <chrono>
#include <optional>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto usual_hold = 60s;

void write(const RelayRecord& record) {
    const QByteArray bytes = record.framed();
    if (!ChildLimits::write_all(STDOUT_FILENO, bytes.constData(), bytes.size()))
        _exit(1);
}

void write_end() {
    write(RelayRecord::end({200, 0, QString(), QString()}));
}

void write_body_past_cap() {
    write({RelayRecord::Kind::Headers, {}});
    const QByteArray piece(RelayRecord::max_payload_bytes, 'x');
    for (qint64 written = 0; written <= BoundedReply::max_body_bytes; written += piece.size())
        write({RelayRecord::Kind::Body, piece});
    write_end();
}

QByteArray limit_text(int resource) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0)
        return "unknown";
    return limit.rlim_cur == RLIM_INFINITY ? QByteArray("unlimited")
                                           : QByteArray::number(quint64(limit.rlim_cur));
}

void write_limits() {
    write({RelayRecord::Kind::Headers, {}});
    write({RelayRecord::Kind::Body, "processor time " + limit_text(RLIMIT_CPU) +
                                        ", address space " + limit_text(RLIMIT_AS)});
    write_end();
}

void write_time_out(int seconds) {
    write({RelayRecord::Kind::Headers, {}});
    write({RelayRecord::Kind::Body,
           R"({"success":true,"response":)" + QByteArray::number(seconds) + "}"});
    write_end();
}

void wait_for_file(const QString& file, std::chrono::seconds hold) {
    for (auto waited = 0ms; waited < hold && !QFile::exists(file); waited += 10ms)
        std::this_thread::sleep_for(10ms);
}

void drip(std::chrono::seconds hold) {
    write({RelayRecord::Kind::Headers, {}});
    for (auto waited = 0ms; waited < hold; waited += 100ms) {
        std::this_thread::sleep_for(100ms);
        write({RelayRecord::Kind::Body, " "});
    }
    write_end();
}

} // namespace

int main() {
    // Held as the real program holds itself: it ends with the process that started it.
    if (!HttpsExchange::child_limits.hold().isEmpty())
        return HttpsExchange::limits_failed_status;
    QFile input;
    if (!input.open(STDIN_FILENO, QIODevice::ReadOnly))
        return 1;
    const std::optional<HttpsRequest> request = HttpsRequest::from_bytes(input.readAll());
    if (!request)
        return 1;
    const QUrlQuery query(request->url);
    if (query.hasQueryItem("read") &&
        !QFile(query.queryItemValue("read")).open(QIODevice::WriteOnly))
        return 1;
    const std::chrono::seconds hold =
        query.hasQueryItem("seconds")
            ? std::chrono::seconds(query.queryItemValue("seconds").toInt())
            : usual_hold;
    const QString path = request->url.path();
    if (path == QLatin1String("/unknown-record")) {
        write({RelayRecord::Kind('X'), {}});
    } else if (path == QLatin1String("/body-past-cap")) {
        write_body_past_cap();
    } else if (path == QLatin1String("/hold")) {
        std::this_thread::sleep_for(hold);
        write_end();
    } else if (path == QLatin1String("/drip")) {
        drip(hold);
    } else if (path == QLatin1String("/limits")) {
        write_limits();
    } else if (path == QLatin1String("/time-out")) {
        write_time_out(request->timeout_seconds);
    } else if (path == QLatin1String("/quit")) {
        wait_for_file(query.queryItemValue("until"), hold);
        return 1;
    } else {
        return 1;
    }
    return 0;
}
