#include "FileDescriptor.h"

#include <utility>

#include <unistd.h>

FileDescriptor::~FileDescriptor() {
    if (valid())
        ::close(descriptor_);
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : descriptor_(other.release()) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Taken before the old one goes, so that a move onto itself keeps it.
    const FileDescriptor previous(std::exchange(descriptor_, other.release()));
    return *this;
}

int FileDescriptor::release() noexcept {
    return std::exchange(descriptor_, -1);
}
