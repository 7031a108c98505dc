#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <algorithm>
#include <cstring>
#include <utility>

// A read-only device holding bytes that fails with error_text once fail_after bytes were read,
// for checking that a reader stops and passes the device's error on.
class FailingDevice : public QIODevice {
public:
    FailingDevice(QByteArray bytes, qint64 fail_after, QString error_text)
        : bytes_(std::move(bytes))
        , fail_after_(fail_after)
        , error_text_(std::move(error_text)) {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max_size) override {
        if (offset_ >= fail_after_) {
            setErrorString(error_text_);
            return -1;
        }
        const qint64 count =
            std::min({max_size, fail_after_ - offset_, qint64(bytes_.size()) - offset_});
        std::memcpy(data, bytes_.constData() + offset_, size_t(count));
        offset_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 fail_after_;
    QString error_text_;
    qint64 offset_ = 0;
};
