#pragma once

#include <QIODevice>
#include <QString>

#include <exception>

// Runs a reader for an entry point: no exception crosses into the loading library.
inline bool run_lesson_reader(QString (*reader)(QIODevice&), QIODevice* device, QString* text,
                              QString* error) {
    try {
        *text = reader(*device);
        return true;
    } catch (const std::exception& failure) {
        *error = QString::fromUtf8(failure.what());
        return false;
    }
}
