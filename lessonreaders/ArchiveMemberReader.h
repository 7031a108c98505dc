#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

// One member of the ZIP archive on a device, read in pieces straight from the device, so neither
// the archive nor the member's whole data is ever held in memory. The archive limits of
// ZipArchive apply to the member: its declared size and compression ratio, and its data must be
// as long as declared.
class ArchiveMemberReader {
public:
    // Opens the member called name. device must stay open and alive while the reader lives; a
    // sequential device is read whole first, within DeviceReader's limit. kind names the
    // document in failures ("Word document"). Throws std::runtime_error when the device fails,
    // the archive is damaged, has no such member or breaks a limit.
    ArchiveMemberReader(QIODevice& device, const QString& name, const QString& kind);
    ~ArchiveMemberReader();

    // The next at most max_bytes bytes of the member's data; empty at its end. Throws
    // std::runtime_error as the constructor does.
    QByteArray read(qint64 max_bytes);

private:
    struct Archive;
    std::unique_ptr<Archive> archive_;
};
