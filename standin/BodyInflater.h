#pragma once

#include <zlib.h>

#include <cstddef>
#include <string>

// Expands a compressed request body (gzip or deflate) as its bytes arrive, into at most
// most_bytes: a small body that expands beyond them is stopped there.
class BodyInflater {
public:
    enum class State { going, ended, too_large, malformed };

    explicit BodyInflater(std::size_t most_bytes);
    ~BodyInflater();
    BodyInflater(const BodyInflater&) = delete;
    BodyInflater& operator=(const BodyInflater&) = delete;

    // Appends what size compressed bytes expand to; once the state is other than going, adds
    // nothing more.
    State add(const char* data, std::size_t size, std::string& expanded);
    State state() const;

private:
    const std::size_t most_bytes_;
    z_stream stream_{};
    State state_ = State::going;
};
