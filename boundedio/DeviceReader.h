#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Reads a device to its end in bounded steps, so a huge or lying input never allocates more
// than the limit.
class DeviceReader {
public:
    // Files larger than this are refused as lesson files and documents.
    static constexpr qint64 max_file_bytes = qint64(200) * 1024 * 1024;

    // Every byte left on the open device. Throws std::runtime_error with the device's own error
    // text when a read fails, and when there are more than limit bytes.
    static QByteArray read_all(QIODevice& device, qint64 limit = max_file_bytes);

    // The whole file at path, as read_all. Throws std::runtime_error when it cannot be opened.
    static QByteArray read_file(const QString& path, qint64 limit = max_file_bytes);
};
