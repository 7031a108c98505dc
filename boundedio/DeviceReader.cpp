/*
 * Reads a Qt device in steps of at most 1 MiB and stops once it goes past a byte limit. The size
 * is checked before reading when it is known, and the total is checked during reading for streams.
 * read_all and read_file gather the steps into one array. open_regular_file makes sure a file is
 * regular on the descriptor it actually opened before handing it to a QFile.
 */
#include "DeviceReader.h"

#include "FileDescriptor.h"

#include <algorithm>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr qint64 device_read_step = qint64(1) << 20;

std::runtime_error device_too_large_failure(qint64 limit) {
    // The limit is given in whole MiB, rounded down. 200 MiB appears as "200 MB".
    return std::runtime_error("The file is larger than " + std::to_string(limit / 1024 / 1024) +
                              " MB");
}

std::runtime_error device_open_failure(const QString& path, const QString& reason) {
    return std::runtime_error("Cannot open " + path.toStdString() + ": " + reason.toStdString());
}

// Bytes left on a device that knows its size, refused beyond limit; -1 for a stream.
qint64 device_known_size(const QIODevice& device, qint64 limit) {
    if (device.isSequential())
        return -1;
    // A position past the end counts as zero bytes left.
    const qint64 left = std::max<qint64>(device.size() - device.pos(), 0);
    if (left > limit)
        throw device_too_large_failure(limit);
    return left;
}

} // namespace

void DeviceReader::read_steps(QIODevice& device, const StepTaker& take, qint64 limit) {
    const qint64 expected = device_known_size(device, limit);
    // Asking for one byte past the limit is enough to tell a device that has limit bytes from one
    // that has more. With a limit of 10, the buffer holds 11 bytes.
    QByteArray step(qsizetype(std::min(device_read_step, limit + 1)), Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 count =
            device.read(step.data(), std::min(device_read_step, limit + 1 - total));
        if (count < 0)
            throw std::runtime_error("Cannot read the file: " + device.errorString().toStdString());
        if (count == 0) {
            // A stream's expected size is -1, so this check only ever fires for a device of known
            // size.
            if (total < expected)
                throw std::runtime_error("The file became shorter while it was read");
            return;
        }
        total += count;
        if (total > limit)
            throw device_too_large_failure(limit);
        // The view points into a buffer that the next read reuses, so take must copy anything it
        // keeps.
        if (!take(QByteArrayView(step.constData(), qsizetype(count))))
            return;
    }
}

void DeviceReader::check_size(const QIODevice& device, qint64 limit) {
    device_known_size(device, limit);
}

QByteArray DeviceReader::read_all(QIODevice& device, qint64 limit) {
    QByteArray bytes;
    // A file's size is known: its bytes are gathered without growing the buffer.
    bytes.reserve(qsizetype(std::max<qint64>(device_known_size(device, limit), 0)));
    read_steps(
        device,
        [&bytes](QByteArrayView step) {
            bytes.append(step);
            return true;
        },
        limit);
    return bytes;
}

void DeviceReader::open_regular_file(QFile& file) {
    const QString path = file.fileName();
    // Opened without blocking, so a FIFO answers at once; the type is checked on what was opened,
    // so nothing can be swapped in between.
    FileDescriptor handle(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!handle.valid())
        throw device_open_failure(path, qt_error_string(errno));
    struct stat status{};
    // fstat examines the descriptor that was opened, not the path, so the check and the read use
    // the same file.
    if (::fstat(handle.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw device_open_failure(path, QStringLiteral("it is not a regular file"));
    if (!file.open(handle.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw device_open_failure(path, file.errorString());
    // The descriptor is released only after QFile has accepted it. On any throw before that,
    // handle still owns it and closes it.
    handle.release();
}

QByteArray DeviceReader::read_file(const QString& path, qint64 limit) {
    QFile file(path);
    open_regular_file(file);
    return read_all(file, limit);
}
