#pragma once

#include "BoundedReply.h"
#include "ChildLimits.h"

#include <QString>

#include <chrono>
#include <mutex>

class ChildProcess;
struct HttpsRequest;

// Makes one request in the https request program, a child process that sends it with Qt
// Network as the program would and relays the reply (ReplyRelay), and waits for it on the
// calling thread. Qt reads an answer's headers into memory without bound, and nothing of them is
// seen until they end: the child holds them, and ends once it has grown by max_growth_bytes,
// so that whatever a server sends, this process holds no more than the capped body. The
// deadline, the body's cap and abort() are kept here and end the child at once.
//
// The program, quorvane-https-request in this library's own folder, takes one argument, the
// extra authority to trust beside the system's roots as checked_extra_ca_file gives it (empty
// for none), reads the request (HttpsRequest::to_bytes) from its standard input until the end,
// and writes RelayRecord records to its standard output.
class HttpsExchange {
public:
    static constexpr const char* program_file_name = "quorvane-https-request";
    // The program's statuses when it wrote no end record.
    static constexpr int usage_status = 2;
    static constexpr int out_of_memory_status = 3;
    static constexpr int write_failed_status = 4;
    static constexpr int died_status = 5;
    static constexpr int limits_failed_status = 6;
    // The most the program grows by once it has read its request: answer headers of
    // max_header_bytes, which Qt holds whole until they end, and beside them what Qt and TLS
    // need; or in their place a body under its cap, which Qt may hold a second time until it is
    // read. Past this, or past its address space as a last stop, it ends with
    // out_of_memory_status. Under a sanitizer, whose shadow memory takes more address space than
    // any bound, what grows takes more than twice the memory.
#if defined(QUORVANE_ADDRESS_SANITIZER)
    static constexpr qint64 memory_per_byte = 3;
    static constexpr ChildLimits child_limits{0, 0, out_of_memory_status, died_status};
#else
    static constexpr qint64 memory_per_byte = 1;
    static constexpr ChildLimits child_limits{0, rlim_t(1) << 30, out_of_memory_status,
                                              died_status};
#endif
    static constexpr qint64 max_growth_bytes =
        memory_per_byte * (BoundedReply::max_header_bytes + 2 * BoundedReply::max_body_bytes);

    // program takes the place of the https request program where a test needs it to.
    explicit HttpsExchange(std::chrono::milliseconds deadline,
                           const QString& program = program_path());
    HttpsExchange(const HttpsExchange&) = delete;
    HttpsExchange& operator=(const HttpsExchange&) = delete;

    // Makes the request, once. Throws std::invalid_argument for a time-out that is not positive,
    // and std::runtime_error when the program cannot be started or speaks out of turn.
    BoundedReply perform(const HttpsRequest& request);

    // From any thread, also before perform: perform returns at once, aborted. Harmless once it
    // has returned.
    void abort();

    // Where the program lies.
    static QString program_path();

private:
    // Makes the child reachable by abort(), and no longer; false when it was aborted before.
    bool watch(ChildProcess* child);
    bool unwatch();

    const std::chrono::milliseconds deadline_;
    const QString program_;
    std::mutex mutex_;
    bool aborted_ = false;
    ChildProcess* child_ = nullptr; // the child running, guarded by mutex_
};
