#pragma once

#include "ConnectionLobby.h"
#include "ConnectionWorkers.h"
#include "TlsStream.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

class RequestBytes;

// The stand-in's HTTPS server. The HTTP library reads each request, routes it and writes its
// answer; the connections, their TLS sessions and their time are the stand-in's own: the library
// hands each accepted socket over at once, connections wait on their clients in the lobby without
// a thread, and a worker thread serves a connection's requests once they arrive, one after another
// in the order sent, also when several came at once. The requests of a connection are served on
// one thread at a time; the marks below are called from the handlers, on that thread.
//
// Written for cpp-httplib 0.11 (the build checks the version), whose inner workings it relies on:
// - it overrides the private virtual process_and_close_socket(), to take each accepted socket;
// - it calls the protected process_request(Stream&, bool, bool&, setup_request) of that version,
//   once for each request, on a stream of its own;
// - new_task_queue makes a TaskQueue whose void enqueue() runs the job at once, on the accepting
//   thread;
// - the library reads a request's line and headers, and each line of a chunked body, one byte per
//   read, so that TlsStream bounds them by counting its reads;
// - the pre-routing handler runs once the head is read, before any byte of the body, and the
//   logger once the answer is written.
class TlsHttpServer : public httplib::Server {
public:
    struct Limits {
        std::chrono::milliseconds client_wait;
        std::chrono::milliseconds request_limit;
        std::size_t most_threads;
        std::size_t most_per_address;
        std::size_t most_connections;
        std::size_t most_head_bytes;
        std::size_t most_framing_bytes;
        std::size_t requests_per_connection;
    };

    // Throws std::runtime_error when the certificate or key cannot be used. Request heads take
    // their room in bytes.
    TlsHttpServer(const std::string& certificate_file, const std::string& key_file,
                  const Limits& limits, RequestBytes& bytes);
    ~TlsHttpServer() override;

    // The request's head is read; its body may follow.
    void headers_read();
    // The whole request is read: no deadline while it is answered.
    void request_read();
    // The answer is written; ends_connection when it closes the connection.
    void answer_sent(bool ends_connection);
    // Why the request's head could not be read whole, if it was for a bound.
    TlsStream::HeadFault head_fault() const;

    // Cuts every connection, now and from now on, but those whose request is being answered:
    // their answers go out, as long as each is made and taken within a second of the first call.
    void stop_connections();
    // Once serving has stopped: cuts every connection and waits for the workers to end, until
    // that second has passed at the latest; false when a request is still being answered then.
    // Its worker goes on, and the destructor waits for it.
    bool finish();

private:
    using Connection = ConnectionLobby::Connection;

    bool process_and_close_socket(socket_t socket) override;
    void take_turn(Connection& connection);
    bool finish_handshake(Connection& connection);
    bool serve_request(Connection& connection);

    struct ContextFree {
        void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
    };
    const std::unique_ptr<SSL_CTX, ContextFree> context_;
    TlsStream::SharedTime writes_end_;
    const Limits limits_;
    const TlsStream::Limits stream_limits_;
    RequestBytes& bytes_;
    ConnectionWorkers workers_;
    ConnectionLobby lobby_;
};
