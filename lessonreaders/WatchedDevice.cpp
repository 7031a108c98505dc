/*
 * Passes reads through to the wrapped device at the view's own position. It keeps the device's
 * first failure, so check can raise it after a library has treated the failure as damage or end of
 * data.
 */
#include "WatchedDevice.h"

#include <stdexcept>

WatchedDevice::WatchedDevice(QIODevice& device)
    : device_(device) {
    // Unbuffered, so that every read reaches the device at the view's own position.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // The view starts where the device stands, so offsets on both agree.
    if (!device.isSequential())
        seek(device.pos());
}

bool WatchedDevice::isSequential() const {
    return device_.isSequential();
}

qint64 WatchedDevice::size() const {
    return device_.size();
}

void WatchedDevice::check() const {
    if (!failure_.isEmpty())
        throw std::runtime_error("Cannot read the file: " + failure_.toStdString());
}

qint64 WatchedDevice::readData(char* data, qint64 max_size) {
    // The device is moved back if something else moved it; a failed seek counts as a failed read.
    if (!isSequential() && device_.pos() != pos() && !device_.seek(pos()))
        return failed();
    const qint64 count = device_.read(data, max_size);
    return count < 0 ? failed() : count;
}

qint64 WatchedDevice::writeData(const char*, qint64) {
    return -1;
}

qint64 WatchedDevice::failed() {
    // Only the first failure is kept; later ones still set the view's error text.
    if (failure_.isEmpty())
        failure_ = device_.errorString();
    setErrorString(device_.errorString());
    return -1;
}
