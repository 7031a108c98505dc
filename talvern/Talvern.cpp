/*
 * Runs each request on a GeminiWorker thread and relays its signals back to this object through
 * queued connections. A shared flag, created fresh for each request, gates those relays.
 * cancel_request clears the flag before cancelling and joining the thread, so signals still queued
 * from that worker are dropped. Only one worker runs at a time, and the destructor cancels any
 * that is running.
 */
#include "Talvern.h"

#include "JsonKindError.h"

Talvern::Talvern(const QString& api_url)
    : api_url(api_url) {}

Talvern::~Talvern() {
    cancel_request();
}

void Talvern::set_api_url(const QString& url) {
    api_url = url;
}

QString Talvern::get_api_url() const {
    return api_url;
}

bool Talvern::send_message_async(const QString& message) {
    if (message.trimmed().isEmpty()) {
        emit error_occurred(QStringLiteral("Message cannot be empty"));
        return false;
    }
    if (api_url.trimmed().isEmpty()) {
        emit error_occurred(QStringLiteral("API URL cannot be empty"));
        return false;
    }
    if (is_request_in_progress()) {
        emit error_occurred(QStringLiteral("Request already in progress"));
        return false;
    }

    emit request_started();
    if (worker)
        worker->wait(); // its thread has ended; this only joins it
    worker = std::make_unique<GeminiWorker>(api_url, message);
    // A new flag per request, so that clearing an old worker's flag on cancel never silences the
    // next worker.
    worker_reports_ = std::make_shared<bool>(true);

    auto reports = worker_reports_;
    // Queued, so the handlers run on this object's thread rather than the worker's. reports is
    // captured by value so the flag outlives a replaced worker.
    connect(
        worker.get(), &GeminiWorker::response_received, this,
        [this, reports](const Json& response_data) {
            if (*reports)
                _handle_response(response_data);
        },
        Qt::QueuedConnection);
    connect(
        worker.get(), &GeminiWorker::error_occurred, this,
        [this, reports](const QString& error_message) {
            if (*reports)
                _handle_error(error_message);
        },
        Qt::QueuedConnection);
    connect(
        worker.get(), &QThread::finished, this,
        [this, reports] {
            if (*reports)
                emit request_finished();
        },
        Qt::QueuedConnection);
    worker->start();
    return true;
}

void Talvern::_handle_response(const Json& response_data) {
    if (!response_data.is_object())
        throw JsonKindError("response_data", "a JSON object", response_data);
    emit response_received(response_data);
}

void Talvern::_handle_error(const QString& error_message) {
    emit error_occurred(error_message);
}

bool Talvern::is_request_in_progress() const {
    // A finished worker stays owned until the next request replaces it, so the running thread
    // decides, not the pointer.
    return worker && worker->isRunning();
}

void Talvern::cancel_request() {
    if (!is_request_in_progress())
        return;
    *worker_reports_ = false;
    worker->cancel();
    worker->wait();
}

std::unique_ptr<Talvern> create_talvern(const QString& api_url) {
    // Only an empty URL selects DEFAULT_PROXY_URL. One of spaces alone is kept and later refused
    // by send_message_async.
    return std::make_unique<Talvern>(api_url.isEmpty() ? DEFAULT_PROXY_URL : api_url);
}
