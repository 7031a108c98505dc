#include "BodyInflater.h"

#include <algorithm>

namespace {

// Window bits for gzip and zlib headers both, told apart by the library.
constexpr int any_header = 15 + 32;
constexpr std::size_t block = 64 * 1024;

} // namespace

BodyInflater::BodyInflater(std::size_t most_bytes)
    : most_bytes_(most_bytes) {
    if (inflateInit2(&stream_, any_header) != Z_OK)
        state_ = State::malformed;
}

BodyInflater::~BodyInflater() {
    inflateEnd(&stream_);
}

BodyInflater::State BodyInflater::add(const char* data, std::size_t size, std::string& expanded) {
    // The server library hands over a body in pieces of its read buffer, far within uInt.
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream_.avail_in = uInt(size);
    while (state_ == State::going && stream_.avail_in > 0) {
        const std::size_t before = expanded.size();
        // One byte beyond the bound tells a body that passes it.
        const std::size_t room = std::min(block, most_bytes_ + 1 - before);
        expanded.resize(before + room);
        stream_.next_out = reinterpret_cast<Bytef*>(expanded.data() + before);
        stream_.avail_out = uInt(room);
        const int result = inflate(&stream_, Z_NO_FLUSH);
        expanded.resize(before + room - stream_.avail_out);
        if (expanded.size() > most_bytes_)
            state_ = State::too_large;
        else if (result == Z_STREAM_END)
            state_ = State::ended;
        else if (result != Z_OK)
            state_ = State::malformed;
    }
    return state_;
}

BodyInflater::State BodyInflater::state() const {
    return state_;
}
