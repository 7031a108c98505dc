#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

// Reading and writing whole ZIP archives in memory through libzip.
class ZipArchive {
public:
    struct Entry {
        QString name; // "/"-separated; folders end in "/"
        QByteArray data;
    };

    // Every entry of the archive at path, in its order. Throws std::runtime_error when the
    // archive cannot be read or names an entry outside itself (absolute or with "..").
    static std::vector<Entry> read(const QString& path);

    // The bytes of a new archive holding the entries in order, each deflated and dated time.
    // Throws std::runtime_error when libzip refuses an entry.
    static QByteArray write(const std::vector<Entry>& entries, const QDateTime& time);
};
