#include "LessonReadThread.h"

#include "LessonFileReader.h"

#include <utility>

LessonReadThread::LessonReadThread(QString path)
    : QThread(nullptr)
    , path_(std::move(path)) {}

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
