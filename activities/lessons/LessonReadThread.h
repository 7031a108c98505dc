#pragma once

#include "LessonReading.h"
#include "LessonReadingStop.h"

#include <QString>
#include <QThread>

// Reads one lesson file on a thread of its own, so the window stays responsive while a large
// document is read, and hands the outcome back through lesson_read, queued to the receiver's
// thread. Kept like the request thread (see core/README.md), except that a reading can be
// abandoned, and is when the application quits, which then waits for the thread.
class LessonReadThread : public QThread {
    Q_OBJECT

public:
    explicit LessonReadThread(QString path);

    // From any thread: a document's reading ends at once, its child process killed, and run
    // returns without lesson_read. A plain text's reading, bounded in itself, runs to its end
    // first.
    void abandon();

signals:
    // The one outcome of a reading that was not abandoned, the last thing run does; nothing
    // else leaves the thread.
    void lesson_read(const LessonReading& reading);

protected:
    void run() override;

private:
    const QString path_;
    LessonReadingStop stop_;
};
