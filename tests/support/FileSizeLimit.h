#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, this process cannot write a file beyond bytes: a write past the bound fails
// with "File too large" as it would on a full disk, for every user, the superuser included.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
        : previous_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit bound = previous_;
        bound.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &bound);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    void (*previous_handler_)(int);
    rlimit previous_{};
};
