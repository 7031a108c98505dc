#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <algorithm>
#include <cstring>
#include <utility>

// A device that fails with error_text once fail_after bytes went through it, for checking that a
// reader or a writer stops and passes the device's error on. Made with bytes it is read-only and
// serves them, as a stream or, like a file, from wherever it is sought to; made without, it is
// write-only and keeps what it took in written().
class FailingDevice : public QIODevice {
public:
    enum class Access { sequential, random };

    FailingDevice(QByteArray bytes, qint64 fail_after, QString error_text,
                  Access access = Access::sequential)
        : bytes_(std::move(bytes))
        , fail_after_(fail_after)
        , error_text_(std::move(error_text))
        , access_(access) {
        // Unbuffered, so that pos() in readData is where the reader sought to.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    FailingDevice(qint64 fail_after, QString error_text)
        : fail_after_(fail_after)
        , error_text_(std::move(error_text)) {
        open(QIODevice::WriteOnly);
    }

    bool isSequential() const override { return access_ == Access::sequential; }
    qint64 size() const override { return isSequential() ? 0 : bytes_.size(); }

    const QByteArray& written() const { return bytes_; }

protected:
    qint64 readData(char* data, qint64 max_size) override {
        if (failed())
            return -1;
        const qint64 at = isSequential() ? offset_ : pos();
        const qint64 count = std::min({max_size, fail_after_ - offset_, bytes_.size() - at});
        if (count <= 0)
            return 0;
        std::memcpy(data, bytes_.constData() + at, size_t(count));
        offset_ += count;
        return count;
    }

    qint64 writeData(const char* data, qint64 size) override {
        if (failed())
            return -1;
        const qint64 count = std::min(size, fail_after_ - offset_);
        bytes_.append(data, count);
        offset_ += count;
        return count;
    }

private:
    bool failed() {
        if (offset_ < fail_after_)
            return false;
        setErrorString(error_text_);
        return true;
    }

    QByteArray bytes_;
    qint64 fail_after_;
    QString error_text_;
    Access access_ = Access::sequential;
    qint64 offset_ = 0; // bytes gone through
};
