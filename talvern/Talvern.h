#pragma once

#include "GeminiWorker.h"
#include "JsonValue.h"
#include "SyncRequest.h"

#include <QObject>
#include <QString>

#include <memory>

// Sends a prompt to the AI proxy on a worker thread and reports through signals: for each
// accepted request request_started, then response_received or error_occurred, then
// request_finished. One request at a time; lives and is used on the thread that made it.
class Talvern : public QObject {
    Q_OBJECT

public:
    explicit Talvern(const QString& api_url = DEFAULT_PROXY_URL);
    // Cancels a running request: the worker is never destroyed while its thread runs.
    ~Talvern() override;

    void set_api_url(const QString& url);
    QString get_api_url() const;

    // Starts a request and returns true, or reports the refusal through error_occurred and
    // returns false: empty message, empty endpoint, or a request still running.
    bool send_message_async(const QString& message);

    // Throws JsonKindError, emitting nothing, when response_data is not a JSON object.
    void _handle_response(const Json& response_data);
    void _handle_error(const QString& error_message);

    bool is_request_in_progress() const;

    // Stops the running request at once and waits for its thread. A cancelled request reports
    // nothing more: no outcome and no request_finished.
    void cancel_request();

signals:
    void response_received(const Json& response_data);
    void error_occurred(const QString& error_message);
    void request_started();
    void request_finished();

private:
    // api_url and worker keep the names the library's interface gives them.
    QString api_url;
    std::unique_ptr<GeminiWorker> worker;
    // Cleared on cancel, so that signals of that request still queued are dropped.
    std::shared_ptr<bool> worker_reports_;
};

// A new client for api_url, or for DEFAULT_PROXY_URL when api_url is null or empty.
std::unique_ptr<Talvern> create_talvern(const QString& api_url = QString());
