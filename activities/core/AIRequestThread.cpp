#include "AIRequestThread.h"

#include <exception>
#include <utility>

AIRequestThread::AIRequestThread(RequestFunction request_func)
    : QThread(nullptr)
    , request_func(std::move(request_func)) {}

void AIRequestThread::run() {
    // Whatever fails, the owner hears of it through error; nothing leaves the thread.
    try {
        emit status_update(QStringLiteral("Sending request to AI service..."));
        const Json result = request_func();
        emit status_update(QStringLiteral("Processing response..."));
        emit finished(result);
    } catch (const std::exception& failure) {
        emit error(QString::fromUtf8(failure.what()));
    } catch (...) {
        emit error(QStringLiteral("Unknown error"));
    }
}
