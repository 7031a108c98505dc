#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <functional>

// Reads a device to its end in bounded steps, so a huge or lying input never allocates more
// than the limit.
class DeviceReader {
public:
    // Files larger than this are refused as lesson files and documents.
    static constexpr qint64 max_file_bytes = qint64(200) * 1024 * 1024;

    // Takes the next bytes read; false stops the reading.
    using StepTaker = std::function<bool(QByteArrayView step)>;

    // Hands every byte left on the open device to take, in order and in steps of at most 1 MB,
    // until the device ends or take returns false. Throws std::runtime_error with the device's
    // own error text when a read fails, when there are more than limit bytes, and when a device
    // of known size (a file) ends before its size: a file that shrinks while it is read.
    static void read_steps(QIODevice& device, const StepTaker& take, qint64 limit = max_file_bytes);

    // Throws std::runtime_error, as read_steps does, when a device of known size (a file) has
    // more than limit bytes left.
    static void check_size(const QIODevice& device, qint64 limit = max_file_bytes);

    // Every byte left on the open device, as read_steps.
    static QByteArray read_all(QIODevice& device, qint64 limit = max_file_bytes);

    // Opens file for reading when its name is a regular file (or a link to one), without ever
    // waiting for a writer, so a FIFO or a device is refused at once. Throws std::runtime_error
    // naming the path when it cannot be opened or is not a regular file.
    static void open_regular_file(QFile& file);

    // The whole regular file at path, as open_regular_file and read_all.
    static QByteArray read_file(const QString& path, qint64 limit = max_file_bytes);
};
