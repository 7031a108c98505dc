#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>

#include <memory>
#include <vector>

// Reading and writing whole ZIP archives in memory through libzip, and reading one entry in
// pieces straight from a device. Reading trusts no size an archive declares: entries are read in
// bounded steps and refused past the limits below.
class ZipArchive {
public:
    struct Entry {
        QString name; // "/"-separated; folders end in "/"
        QByteArray data;
    };

    // Largest expansion of the entries read from one archive, each and together.
    static constexpr qint64 max_expanded_bytes = qint64(200) * 1024 * 1024;
    // Largest ratio of an entry's size to its compressed size, for entries of at least
    // compression_ratio_floor bytes (smaller ones cannot hurt, and may compress well).
    static constexpr qint64 max_compression_ratio = 200;
    static constexpr qint64 compression_ratio_floor = qint64(1) << 20;
    // Most entries an archive may list. Read from the archive's end records before libzip sees
    // it, which makes room for every entry an end record lists.
    static constexpr quint64 max_entries = 10'000;

    // Every entry of the archive at path, in its order; the data of the entry named skipped is
    // left empty without being read. Throws std::runtime_error when the archive cannot be read,
    // names an entry outside itself (absolute or with ".."), or breaks a limit (an end record
    // listing more than max_entries entries included).
    static std::vector<Entry> read(const QString& path, const QString& skipped = {});
    // The same for the bytes of an archive.
    static std::vector<Entry> read_bytes(const QByteArray& archive, const QString& skipped = {});

    // The data of the one entry called name in the bytes of an archive. Throws
    // std::runtime_error as read_bytes does, and when there is no such entry.
    static QByteArray entry_data(const QByteArray& archive, const QString& name);

    // One entry of the archive on a device, read in pieces as they are wanted, so that neither
    // the archive nor the whole entry is held in memory (a sequential device's archive is read
    // whole first, within DeviceReader's limit). The limits above apply as to whole reads.
    class EntryReader {
    public:
        // Opens the entry called name of the archive that starts at the device's position;
        // device must stay open and alive while the reader lives. Throws std::runtime_error as
        // entry_data does; a failed read of the device is libzip's read error.
        EntryReader(QIODevice& device, const QString& name);
        ~EntryReader();

        // The next at most max_bytes (at least one) bytes of the entry; empty at its end. Throws
        // std::runtime_error as the constructor does.
        QByteArray read(qint64 max_bytes);

    private:
        struct Source;
        std::unique_ptr<Source> source_;
    };

    // The bytes of a new archive holding the entries in order, each deflated and dated time.
    // Throws std::runtime_error when libzip refuses an entry.
    static QByteArray write(const std::vector<Entry>& entries, const QDateTime& time);
};
