#pragma once

// The one owner of an open file descriptor: closes it once, when it goes or is given another;
// moved, never copied. Holds none (-1) when made empty or from a failed open.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) noexcept
        : descriptor_(descriptor) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    bool valid() const { return descriptor_ >= 0; }
    int get() const { return descriptor_; }
    // Hands the descriptor to a new owner, such as a QFile that closes it; holds none after.
    int release() noexcept;

private:
    int descriptor_ = -1;
};
