#pragma once

#include "LessonReading.h"

#include <QString>
#include <QThread>

// Reads one lesson file on a thread of its own, so the window stays responsive while a large
// document is read, and hands the outcome back through lesson_read, queued to the receiver's
// thread. Kept like the request thread (see core/README.md), except that the application, when
// it quits, waits for a reading that is still running.
class LessonReadThread : public QThread {
    Q_OBJECT

public:
    explicit LessonReadThread(QString path);

signals:
    // The one outcome, the last thing run does; nothing else leaves the thread.
    void lesson_read(const LessonReading& reading);

protected:
    void run() override;

private:
    const QString path_;
};
