/*
 * Carries one request over a non-blocking TLS session, looping on SSL_read and SSL_write and
 * polling the socket whenever OpenSSL needs it. reading_ goes from head to body when headers_read
 * is marked, and to answer when the request is whole. The head is counted and bounded in the first
 * part, chunked framing lines in the second, and the third drops the request deadline. Read waits
 * end at read_wait or the request deadline, write waits at write_wait or the shared writes end.
 */
#include "TlsStream.h"

#include "DescriptorWait.h"
#include "SocketAddress.h"

#include <openssl/err.h>

#include <algorithm>
#include <climits>

#include <poll.h>

namespace {

// The head takes its room among the request bytes a block at a time, not for each byte the
// library reads.
constexpr std::size_t head_block = 4096;

// SSL_read and SSL_write take an int length, so a larger size is cut and the callers go on with
// the rest.
int bounded_size(std::size_t size) {
    return int(std::min<std::size_t>(size, INT_MAX));
}

} // namespace

// The request deadline counts from the stream's creation, that is from the start of the request.
TlsStream::TlsStream(SSL* session, int socket, const Limits& limits, TakeBytes take_bytes,
                     const SharedTime& writes_end)
    : session_(session)
    , socket_(socket)
    , limits_(limits)
    , take_bytes_(std::move(take_bytes))
    , writes_end_(writes_end)
    , deadline_(Clock::now() + limits.request_limit) {}

bool TlsStream::is_readable() const {
    // Bytes the session has already decrypted count as readable without polling.
    return SSL_pending(session_) > 0 || wait_to_read(POLLIN);
}

bool TlsStream::is_writable() const {
    return wait_to_write(POLLOUT);
}

ssize_t TlsStream::read(char* data, size_t size) {
    // A head read stops at the room taken and at most_head_bytes. Example: a bound of 16384, one
    // block of 4096 taken and 4000 bytes read gives at most 96 bytes now, and the next read takes
    // a second block. A return of 0 looks to the library like the end of the stream.
    if (reading_ == Part::head) {
        if (!room_for_head_byte())
            return 0;
        size = std::min(size, std::min(head_bytes_taken_, limits_.most_head_bytes) - head_bytes_);
    } else if (reading_ == Part::body && !room_for_line_byte()) {
        return -1;
    }
    for (;;) {
        ERR_clear_error();
        const int received = SSL_read(session_, data, bounded_size(size));
        if (received > 0) {
            if (reading_ == Part::head)
                head_bytes_ += std::size_t(received);
            else if (reading_ == Part::body)
                count_line(data, size);
            return received;
        }
        switch (SSL_get_error(session_, received)) {
        // For WANT_READ or WANT_WRITE the socket is polled for the needed event within the read
        // limits, then SSL_read is tried again; ZERO_RETURN is the client's orderly close, read as
        // the end of the stream.
        case SSL_ERROR_WANT_READ:
            if (!wait_to_read(POLLIN))
                return -1;
            break;
        case SSL_ERROR_WANT_WRITE:
            if (!wait_to_read(POLLOUT))
                return -1;
            break;
        case SSL_ERROR_ZERO_RETURN:
            return 0;
        default:
            return -1;
        }
    }
}

ssize_t TlsStream::write(const char* data, size_t size) {
    // Loops until every byte is out, since the context allows partial writes; any failure, or a
    // wait past write_wait or writes_end, fails the whole write.
    std::size_t written = 0;
    while (written < size) {
        ERR_clear_error();
        const int sent = SSL_write(session_, data + written, bounded_size(size - written));
        if (sent > 0) {
            written += std::size_t(sent);
            continue;
        }
        const int error = SSL_get_error(session_, sent);
        if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ)
            return -1;
        // A WANT_READ during a write polls for input, since the session may have to read before it
        // can send.
        if (!wait_to_write(error == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN))
            return -1;
    }
    return ssize_t(size);
}

void TlsStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    const SocketAddress peer = socket_address(socket_);
    ip = peer.ip;
    port = peer.port;
}

void TlsStream::get_local_ip_and_port(std::string& ip, int& port) const {
    const SocketAddress own = socket_address(socket_, true);
    ip = own.ip;
    port = own.port;
}

int TlsStream::socket() const {
    return socket_;
}

void TlsStream::head_read() {
    reading_ = Part::body;
}

void TlsStream::request_read() {
    reading_ = Part::answer;
    // A deadline of the clock's maximum lets read_wait alone bound the reads made while answering.
    deadline_ = Clock::time_point::max();
}

TlsStream::HeadFault TlsStream::head_fault() const {
    return head_fault_;
}

bool TlsStream::room_for_head_byte() {
    // Once a fault is set, every later head read ends at once.
    if (head_fault_ != HeadFault::none)
        return false;
    // The size bound is checked first, so too_large wins over no_room; a new block is taken only
    // once the bytes read reach the room already taken.
    if (head_bytes_ >= limits_.most_head_bytes)
        head_fault_ = HeadFault::too_large;
    else if (head_bytes_ >= head_bytes_taken_ && !take_bytes_(head_block))
        head_fault_ = HeadFault::no_room;
    else if (head_bytes_ >= head_bytes_taken_)
        head_bytes_taken_ += head_block;
    return head_fault_ == HeadFault::none;
}

bool TlsStream::room_for_line_byte() const {
    // Checked before each body read; a single line shares the head's bound.
    return line_bytes_ < limits_.most_head_bytes && framing_bytes_ < limits_.most_framing_bytes;
}

// Only the library's line reader reads one byte at a time; a larger read is a chunk's data, after
// which a new line begins. The last byte of a chunk may be read alone and counted: one byte more.
void TlsStream::count_line(const char* data, std::size_t size) {
    if (size > 1) {
        line_bytes_ = 0;
        return;
    }
    ++framing_bytes_;
    // A newline starts a new line, so line_bytes_ counts the bytes since the last newline.
    line_bytes_ = *data == '\n' ? 0 : line_bytes_ + 1;
}

bool TlsStream::wait_to_read(short events) const {
    return wait_for(events, limits_.read_wait, deadline_);
}

bool TlsStream::wait_to_write(short events) const {
    return wait_for(events, limits_.write_wait,
                    Clock::time_point(Clock::duration(writes_end_.load())));
}

bool TlsStream::wait_for(short events, Clock::duration wait, Clock::time_point deadline) const {
    // The wait ends at the earlier of the deadline and now plus wait; a deadline at the clock's
    // maximum leaves wait alone.
    const Clock::time_point ends_at = std::min(deadline, Clock::now() + wait);
    return DescriptorWait::until(socket_, events, ends_at) == DescriptorWait::Outcome::ready;
}
