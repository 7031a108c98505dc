#include "DeviceReader.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr qint64 device_read_step = qint64(1) << 20;
constexpr qint64 device_end_step = 4096;

std::runtime_error device_too_large_failure(qint64 limit) {
    return std::runtime_error("The file is larger than " + std::to_string(limit / 1024 / 1024) +
                              " MB");
}

} // namespace

QByteArray DeviceReader::read_all(QIODevice& device, qint64 limit) {
    QByteArray bytes;
    // A file's size is known: it is read in one go, and a small step finds its end.
    qint64 expected = 0;
    if (!device.isSequential()) {
        expected = std::max<qint64>(device.size() - device.pos(), 0);
        if (expected > limit)
            throw device_too_large_failure(limit);
        bytes.reserve(qsizetype(expected));
    }
    for (;;) {
        const qint64 wanted = bytes.size() < expected ? expected - bytes.size()
                              : device.isSequential() ? device_read_step
                                                      : device_end_step;
        const qint64 step = std::min({device_read_step, wanted, limit + 1 - bytes.size()});
        const qsizetype old_size = bytes.size();
        bytes.resize(old_size + qsizetype(step));
        const qint64 count = device.read(bytes.data() + old_size, step);
        if (count < 0)
            throw std::runtime_error("Cannot read the file: " + device.errorString().toStdString());
        bytes.resize(old_size + qsizetype(count));
        if (bytes.size() > limit)
            throw device_too_large_failure(limit);
        if (count == 0)
            return bytes;
    }
}

QByteArray DeviceReader::read_file(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot open " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    return read_all(file, limit);
}
