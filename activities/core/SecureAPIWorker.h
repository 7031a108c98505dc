#pragma once

#include "JsonValue.h"

#include <QString>
#include <QThread>

#include <chrono>
#include <utility>
#include <variant>
#include <vector>

class BoundedReply;
struct HttpsRequest;

// Makes one HTTPS request to the account backend on a thread of its own and reports exactly
// one outcome: the decoded JSON object, or a one-line failure text. Only https addresses are
// used, no redirect leaves the address's origin, the exchange ends at its deadline (three
// time-outs unless set), and an answer whose headers pass 32 MiB or whose body passes 16 MiB is
// refused (HttpsExchange). The failure texts keep the words "timeout", "SSL" and "Network", by
// which the sign-in dialog tells them apart.
// See README.md in this folder for how long a worker must be kept.
class SecureAPIWorker : public QThread {
    Q_OBJECT

public:
    // Header names and values, sent in this order.
    using Headers = std::vector<std::pair<QString, QString>>;

    // An empty headers list means the default headers. A GET sends no body; other methods send
    // data as JSON text, or an empty body when data is null.
    explicit SecureAPIWorker(const QString& url, const QString& method = QStringLiteral("GET"),
                             const Json& data = Json(), const Headers& headers = {},
                             int timeout = 30);

    // 16 lower-case hexadecimal digits from 8 bytes of the system's secure random source.
    static QString generate_request_id();
    // Content-Type, User-Agent and a new X-Request-ID.
    static Headers default_headers();

    // What an HTTP answer with this status and body comes to: the decoded object of a success,
    // or the failure text. A body nested deeper than BoundedJson::largest_depth is not JSON.
    static std::variant<Json, QString> outcome_of_answer(int status, const QByteArray& body);

    // Bounds the whole exchange: three time-outs unless set before start().
    void set_deadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }

    const QString url;
    const QString method;
    const Json data;
    // Seconds allowed for connecting and for each wait for data; a time-out that is not positive
    // fails the run without sending anything.
    const int timeout;
    const Headers headers;

signals:
    void response_received(const Json& response);
    void error_occurred(const QString& message);

protected:
    void run() override;

private:
    HttpsRequest request() const;
    void report(const BoundedReply& reply);
    void report_answer(int status, const QByteArray& body);

    std::chrono::milliseconds deadline_;
};
