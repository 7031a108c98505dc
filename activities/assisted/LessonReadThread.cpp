#include "LessonReadThread.h"

#include "LessonFileReader.h"

#include <QCoreApplication>

#include <utility>

LessonReadThread::LessonReadThread(QString path)
    : QThread(nullptr)
    , path_(std::move(path)) {
    // A reading is short, its text being bounded, and one still inside a document library while
    // the program's statics are torn down would crash the exit: the program waits for it.
    if (const QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { wait(); });
}

void LessonReadThread::run() {
    LessonReading reading;
    // The reader throws nothing of its own; a document module may still let something through.
    try {
        reading = LessonFileReader::read(path_);
    } catch (...) {
        reading = LessonReading::of_failure(QStringLiteral("Unknown error"));
    }
    emit lesson_read(reading);
}
