#pragma once

#include "LessonReaderEntry.h"

#include <QIODevice>
#include <QString>

#include <exception>
#include <new>

// Runs a reader for an entry point: no exception of any kind crosses into the caller.
inline bool run_lesson_reader(QString (*reader)(QIODevice&), QIODevice* device, QString* text,
                              QString* error) {
    try {
        *text = reader(*device);
        return true;
    } catch (const std::bad_alloc&) {
        *error = lesson_reader_out_of_memory_text;
    } catch (const std::exception& failure) {
        *error = QString::fromUtf8(failure.what());
    } catch (...) {
        *error = QStringLiteral("Unknown error");
    }
    return false;
}
