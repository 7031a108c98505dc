#include "ArchiveMemberReader.h"

#include <stdexcept>

// Runs a call on the archive; libzip takes a failed read for a damaged archive.
template <typename Call> auto ArchiveMemberReader::reading(Call call) {
    try {
        return call();
    } catch (const std::runtime_error& failure) {
        device_.check();
        throw std::runtime_error("Not a readable " + kind_.toStdString() + ": " + failure.what());
    }
}

ArchiveMemberReader::ArchiveMemberReader(QIODevice& device, const QString& name,
                                         const QString& kind)
    : device_(device)
    , kind_(kind) {
    reading([&] { member_.emplace(device_, name); });
}

QByteArray ArchiveMemberReader::read(qint64 max_bytes) {
    return reading([&] { return member_->read(max_bytes); });
}
