#pragma once

#include "ProxyAnswerWriter.h"

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

class RequestBytes;
class TlsHttpServer;

// The HTTPS side of the stand-in: serves the AI proxy's endpoint POST /api/gemini-proxy.
// Malformed requests get a JSON reply with "success" false and a 4xx status; the server goes on
// serving. A body above 7 MiB (room for a prompt with a lesson at its bound), however it is sent,
// gets 413, a request line with headers above 16 KiB gets 431, and a line of a chunked body above
// 16 KiB, or its lines together above 64 KiB, get 400. Each request must arrive whole within the
// request limit, and the TLS handshake too; slow and idle clients are cut off after the client
// wait. Connections wait on their clients without a thread; a connection being served takes one of
// 256 threads, and once every thread is busy, the next connections with a request wait for a free
// one: a few hundred requests sent slowly hold up the others, each up to its request limit. One
// client address holds a few connections at most, and all clients together as many as the process
// may open files less a reserve: a new one makes room by cutting the connection that has waited on
// its client longest, once that one has waited a second or lingers after its last answer. A new one
// of an address that finds none waits unread for such room, behind those that came before it, and
// one beyond those bounds is refused. Requests sent together on one connection are answered in
// order. The request bytes held at once, heads included, are bounded: beyond them a request gets
// 503 with a Retry-After before its body is read. A reply that says "Connection: close" ends the
// connection; nothing the client sent after it is served, and the connection counts until its
// client closes it. New connections wait in the system's queue, as long as the system allows, while
// the server is busy taking others.
class StandinServer {
public:
    // Longest wait for the next bytes of a request, the TLS handshake or an idle connection's
    // next request; a normal client sends each request at once.
    static constexpr std::chrono::milliseconds default_client_wait{2000};
    // Longest time for a whole request, handshake, headers and body, however its bytes trickle
    // in.
    static constexpr std::chrono::milliseconds default_request_limit{5000};

    // Throws std::runtime_error when the certificate or key cannot be used.
    StandinServer(const std::string& certificate_file, const std::string& key_file,
                  std::chrono::milliseconds client_wait = default_client_wait,
                  std::chrono::milliseconds request_limit = default_request_limit);
    ~StandinServer();
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    // Binds to host and port (0 for any free port) and returns the port. Throws
    // std::runtime_error when that fails.
    int bind(const std::string& host, int port);
    // Serves until stop(), and returns once every request being served has ended, or a second
    // after the stop at the latest; false when serving failed.
    bool listen();
    // Whether a request was still being answered when listen() returned: its thread goes on, and
    // the server's destruction waits for it.
    bool answering_after_listen() const;
    bool is_running() const;
    // From any thread; lost when it comes before the server runs. Requests being answered are
    // finished, as long as each is made and taken by its client within a second; every other
    // connection is cut at once, whatever it is doing, and the services are told to turn away
    // work that requests wait for (when_stopping).
    void stop();
    // For further services: called by stop(), on its thread, so that work a request waits for
    // ends soon.
    void when_stopping(std::function<void()> stopping);

    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // For further services to add their routes before the server runs. These routes take only
    // plain bodies.
    void get(const std::string& path, Handler handler);
    void post(const std::string& path, Handler handler);

private:
    using BodyHandler = std::function<void(const std::string& body, httplib::Response&)>;

    // Serves POST requests to path: handler gets the whole body, which is never above 7 MiB,
    // whether sent chunked, compressed or plain.
    void serve_post(const std::string& path, BodyHandler handler);
    Handler read_in_time(Handler handler);
    void answer_proxy(const std::string& body, httplib::Response& response) const;

    // Declared before the server, which counts request heads in it.
    std::unique_ptr<RequestBytes> bytes_;
    std::unique_ptr<TlsHttpServer> server_;
    std::set<std::string> bounded_paths_;
    std::vector<std::function<void()>> when_stopping_;
    int listening_socket_ = -1;
    bool answering_after_listen_ = false;
    ProxyAnswerWriter writer_;
};
