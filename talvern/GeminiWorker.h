#pragma once

#include "JsonValue.h"
#include "ProxyExchange.h"

#include <QString>
#include <QThread>

// Makes one proxy exchange on a thread of its own and reports exactly one outcome, unless it is
// cancelled. Created without a parent and started once.
//
// A running worker is never destroyed: its owner cancels it and waits for its thread first, and
// the destructor does the same as a last guard.
class GeminiWorker : public QThread {
    Q_OBJECT

public:
    GeminiWorker(const QString& api_url, const QString& message);
    ~GeminiWorker() override;

    // From any thread: aborts the transfer, so that run() ends without emitting.
    void cancel();

    const QString api_url;
    const QString message;

signals:
    // The decoded reply; always a JSON object.
    void response_received(const Json& response_data);
    void error_occurred(const QString& error_message);

protected:
    void run() override;

private:
    ProxyExchange exchange_;
};
