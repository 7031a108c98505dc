#pragma once

#include "BoundedReply.h"
#include "HttpsExchange.h"
#include "JsonValue.h"

#include <QString>

#include <chrono>

// One blocking exchange with the AI proxy: posts {"message": ...} and waits on the calling thread
// for the reply or a failure. The exchange is bounded (HttpsExchange): only an https endpoint, a
// deadline for the whole exchange (three time-outs unless given), and a reply of at most 16 MiB
// of body after its headers of at most 32 MiB. Every outcome is returned, none is thrown. The
// exchange runs once; abort() may be called from any thread.
class ProxyExchange {
public:
    struct Outcome {
        enum class Kind { Replied, Failed, Aborted };
        Kind kind;
        Json reply;      // Replied: the decoded reply, a JSON object or null
        QString failure; // Failed: the failure text, with its prefix
    };

    ProxyExchange(const QString& api_url, const QString& message, int timeout_seconds);
    ProxyExchange(const QString& api_url, const QString& message, int timeout_seconds,
                  std::chrono::milliseconds deadline);

    Outcome perform();

    // Ends the exchange early; perform() then returns Aborted. Harmless once it has ended.
    void abort();

    // What an HTTP answer with this status and body comes to: Replied with a JSON object or
    // null, or Failed. Throws JsonKindError when a 200 answer is JSON of another kind.
    static Outcome outcome_of_answer(int status, const QByteArray& body);

private:
    Outcome exchange();
    Outcome outcome_of(const BoundedReply& reply) const;
    QString failure_description(const BoundedReply& reply) const;

    const QString api_url_;
    const QString message_;
    const int timeout_seconds_;
    HttpsExchange exchange_;
};
