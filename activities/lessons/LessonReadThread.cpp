#include "LessonReadThread.h"

#include "LessonFileReader.h"

#include <QCoreApplication>

#include <utility>

LessonReadThread::LessonReadThread(QString path)
    : QThread(nullptr)
    , path_(std::move(path)) {
    // A thread still inside a reader while the program's statics are torn down would crash the
    // exit: the program ends the reading and waits for the thread, which then returns at once.
    if (const QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            abandon();
            wait();
        });
}

void LessonReadThread::abandon() {
    stop_.stop();
}

void LessonReadThread::run() {
    const LessonReading reading = LessonFileReader::read(path_, &stop_);
    if (!stop_.stopped())
        emit lesson_read(reading);
}
