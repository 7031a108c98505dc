#pragma once

#include <QIODevice>
#include <QString>

// A read-only view of another device that keeps the error text of the device's first failed
// read. Libraries that read a device themselves (poppler, libzip) take a failed read for the end
// of the data or for damage; the reader asks the view afterwards and reports the device's own
// failure instead.
class WatchedDevice : public QIODevice {
public:
    // Reads device from its current position; device must be open, and stay open and alive
    // while the view lives. Offsets on the view are those on device.
    explicit WatchedDevice(QIODevice& device);

    bool isSequential() const override;
    qint64 size() const override;

    // Throws std::runtime_error with the device's own error text once a read has failed.
    void check() const;

protected:
    qint64 readData(char* data, qint64 max_size) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    qint64 failed();

    QIODevice& device_;
    QString failure_;
};
