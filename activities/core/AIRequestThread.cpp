#include "AIRequestThread.h"

#include "ShownText.h"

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
        // A failure may quote a reply whole: it is cut here, off the window's thread.
        emit error(ShownText::of(failure));
    } catch (...) {
        emit error(QStringLiteral("Unknown error"));
    }
}
