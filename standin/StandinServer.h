#pragma once

#include "ProxyAnswerWriter.h"

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace httplib {
class Server;
class SSLServer;
struct Request;
struct Response;
} // namespace httplib

class RequestBytes;
class RequestDeadlines;

// The HTTPS side of the stand-in: serves the AI proxy's endpoint POST /api/gemini-proxy.
// Malformed requests get a JSON reply with "success" false and a 4xx status; the server goes on
// serving. A body above 7 MiB (room for a prompt with a lesson at its bound), however it is sent,
// gets 413. Each request must arrive whole within the request limit, and slow and idle clients are
// cut off after the client wait; each connection has a thread of its own, so they never hold up
// others. One client address holds a few connections at most, and idle kept-alive connections
// give their threads back when others wait for one. The request bytes held at once are bounded:
// beyond them a request gets 503 with a Retry-After before its body is read. A reply that says
// "Connection: close" ends the connection; nothing the client sent after it is served. New
// connections wait in the system's queue, as long as the system allows, while the server is busy
// taking others.
class StandinServer {
public:
    // Longest wait for the next bytes of a request, the TLS handshake or an idle connection's
    // next request; a normal client sends each request at once.
    static constexpr std::chrono::milliseconds default_client_wait{2000};
    // Longest time for a whole request, handshake, headers and body, however its bytes trickle
    // in.
    static constexpr std::chrono::milliseconds default_request_limit{5000};

    // Throws std::runtime_error when the certificate or key cannot be used. The wait for an
    // idle connection's next request is client_wait rounded up to whole seconds.
    StandinServer(const std::string& certificate_file, const std::string& key_file,
                  std::chrono::milliseconds client_wait = default_client_wait,
                  std::chrono::milliseconds request_limit = default_request_limit);
    ~StandinServer();
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    // Binds to host and port (0 for any free port) and returns the port. Throws
    // std::runtime_error when that fails.
    int bind(const std::string& host, int port);
    // Serves until stop(); false when serving failed.
    bool listen();
    bool is_running() const;
    // From any thread; lost when it comes before the server runs. Requests being read or answered
    // are finished; connections waiting for a request are closed at once.
    void stop();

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

    std::unique_ptr<httplib::SSLServer> server_;
    std::unique_ptr<RequestBytes> bytes_;
    // Declared after the server, whose TLS context it follows.
    std::unique_ptr<RequestDeadlines> deadlines_;
    std::set<std::string> bounded_paths_;
    int listening_socket_ = -1;
    ProxyAnswerWriter writer_;
};
