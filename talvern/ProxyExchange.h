#pragma once

#include "JsonValue.h"

#include <QString>

#include <chrono>
#include <mutex>

class BoundedReply;
class QNetworkReply;

// One blocking exchange with the AI proxy: posts {"message": ...} and waits, in an event loop of
// its own on the calling thread, for the reply or a failure. The exchange is bounded: only an
// https endpoint, a deadline for the whole exchange (three time-outs unless given), and a reply
// body of at most 16 MiB. Every
// outcome is returned, none is thrown. The exchange runs once; abort() may be called from any
// thread.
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
    Outcome outcome_of(const QNetworkReply& reply, BoundedReply& bounded) const;
    QString failure_description(const QNetworkReply& reply) const;
    // Makes the transfer reachable by abort(), and no longer; unwatch tells if it was aborted.
    void watch(QNetworkReply* reply);
    bool unwatch();

    const QString api_url_;
    const QString message_;
    const int timeout_seconds_;
    const std::chrono::milliseconds deadline_;
    std::mutex mutex_;
    bool aborted_ = false;
    QNetworkReply* reply_ = nullptr; // the transfer in flight, guarded by mutex_
};
