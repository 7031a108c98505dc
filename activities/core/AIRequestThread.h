#pragma once

#include "JsonValue.h"

#include <QString>
#include <QThread>

#include <functional>

// Runs one AI request function on a thread of its own and reports through queued signals: two
// progress texts, then the function's result or the message of its failure. The function gets
// its arguments bound in the closure and must not touch widgets or settings.
// See README.md in this folder for how long a worker must be kept.
class AIRequestThread : public QThread {
    Q_OBJECT

public:
    using RequestFunction = std::function<Json()>;

    explicit AIRequestThread(RequestFunction request_func);

    const RequestFunction request_func;

signals:
    // The function's result, unchanged. Hides QThread's argument-less end-of-run signal, so
    // &AIRequestThread::finished always names this one.
    void finished(const Json& result);
    void error(const QString& message);
    void status_update(const QString& status);

protected:
    void run() override;
};
