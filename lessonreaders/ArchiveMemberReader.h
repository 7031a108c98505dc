#pragma once

#include "WatchedDevice.h"
#include "ZipArchive.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

// One member of a document's ZIP archive on a device, read in pieces as ZipArchive::EntryReader
// reads it (within the archive limits), with failures said for the document: the device's own
// error text when the device failed, else what is wrong with the archive.
class ArchiveMemberReader {
public:
    // Opens the member called name. device must stay open and alive while the reader lives. kind
    // names the document in failures ("Word document"). Throws std::runtime_error when the
    // device fails, the archive is damaged, has no such member or breaks a limit.
    ArchiveMemberReader(QIODevice& device, const QString& name, const QString& kind);

    // The next at most max_bytes bytes of the member's data; empty at its end. Throws
    // std::runtime_error as the constructor does.
    QByteArray read(qint64 max_bytes);

private:
    template <typename Call> auto reading(Call call);

    WatchedDevice device_;
    QString kind_;
    std::optional<ZipArchive::EntryReader> member_;
};
