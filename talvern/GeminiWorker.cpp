/*
 * Runs one ProxyExchange on the worker's own thread and turns its outcome into at most one signal.
 * An aborted exchange emits nothing and a failure emits error_occurred. A reply emits
 * response_received when it is a JSON object and error_occurred otherwise. cancel may come from
 * any thread.
 */
#include "GeminiWorker.h"

#include "JsonKindError.h"

namespace {

const int timeout_seconds = 30;

} // namespace

GeminiWorker::GeminiWorker(const QString& api_url, const QString& message)
    : api_url(api_url)
    , message(message)
    , exchange_(api_url, message, timeout_seconds) {}

GeminiWorker::~GeminiWorker() {
    // Cancelling first spares wait() from blocking for up to the 30-second time-out of a wait.
    cancel();
    wait();
}

void GeminiWorker::cancel() {
    exchange_.abort();
}

void GeminiWorker::run() {
    const ProxyExchange::Outcome outcome = exchange_.perform();
    switch (outcome.kind) {
    case ProxyExchange::Outcome::Kind::Aborted:
        return;
    case ProxyExchange::Outcome::Kind::Failed:
        emit error_occurred(outcome.failure);
        return;
    case ProxyExchange::Outcome::Kind::Replied:
        // A null reply is no reply object either; receivers only ever get objects.
        if (outcome.reply.is_object())
            emit response_received(outcome.reply);
        else
            emit error_occurred(
                QStringLiteral("Unexpected error: ") +
                QString::fromUtf8(
                    JsonKindError("The proxy's reply", "a JSON object", outcome.reply).what()));
        return;
    }
}
