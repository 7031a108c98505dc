#pragma once

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

// One request's side of a connection's TLS session, from which the HTTP library reads the request
// and to which it writes the answer. The socket does not block: a read waits at most read_wait for
// its bytes, and, until the request is read whole, no longer than the request limit from the
// stream's start; a write waits at most write_wait for room each time, and never past writes_end
// (set when the server stops, so that a client that does not read cannot hold the stop).
//
// The request's head is counted as the library reads it: it takes its room among the request
// bytes held at once (take_bytes, in blocks) and may be at most most_head_bytes long. Beyond
// either, reading ends as at the end of the stream, and head_fault() tells why.
//
// The library reads each line of a chunked body (chunk sizes, the ends of chunks, trailers) one
// byte per read into a buffer that grows without bound; in the body, such a line may be at most
// most_head_bytes long too, and all of them together most_framing_bytes: beyond either, reading
// fails. Each of those reads costs far more than its byte, so that lines each within their bound
// would otherwise keep a thread busy until the request limit.
class TlsStream : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        Clock::duration read_wait;
        Clock::duration write_wait;
        Clock::duration request_limit;
        std::size_t most_head_bytes;
        std::size_t most_framing_bytes;
    };
    enum class HeadFault { none, too_large, no_room };
    using TakeBytes = std::function<bool(std::size_t)>;
    // A time point of Clock, as its count since the clock's epoch.
    using SharedTime = std::atomic<Clock::rep>;

    TlsStream(SSL* session, int socket, const Limits& limits, TakeBytes take_bytes,
              const SharedTime& writes_end);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* data, size_t size) override;
    ssize_t write(const char* data, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    int socket() const override;

    // The head is read; what follows is the body, whose bytes are counted elsewhere.
    void head_read();
    // The whole request is read: no deadline while it is answered.
    void request_read();
    HeadFault head_fault() const;

private:
    bool room_for_head_byte();
    bool wait_to_read(short events) const;
    bool wait_to_write(short events) const;
    // Waits for the socket to be ready for events within wait and before deadline; false when it
    // is not.
    bool wait_for(short events, Clock::duration wait, Clock::time_point deadline) const;

    enum class Part { head, body, answer };

    bool room_for_line_byte() const;
    void count_line(const char* data, std::size_t size);

    SSL* const session_;
    const int socket_;
    const Limits limits_;
    const TakeBytes take_bytes_;
    const SharedTime& writes_end_;
    Clock::time_point deadline_;
    Part reading_ = Part::head;
    std::size_t head_bytes_ = 0;
    std::size_t head_bytes_taken_ = 0;
    HeadFault head_fault_ = HeadFault::none;
    // The bytes of the body's line being read, up to now, and of all its lines.
    std::size_t line_bytes_ = 0;
    std::size_t framing_bytes_ = 0;
};
