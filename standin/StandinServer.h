#pragma once

#include "FileDescriptor.h"
#include "ProxyAnswerWriter.h"

#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct MHD_Connection;
struct MHD_Daemon;
class ConnectionDeadlines;

// The HTTPS side of the stand-in: serves the AI proxy's endpoint POST /api/gemini-proxy and the
// routes further services add. Malformed requests get a JSON reply with "success" false and a 4xx
// status; the server goes on serving. A body above 7 MiB (room for a prompt with a lesson at its
// bound), however it is sent, gets 413, and a request line with headers above 16 KiB gets 431.
// Each request must arrive whole within the request limit, counted from the connection's start or
// its last answer, the TLS handshake included; slow and idle clients are cut off after the client
// wait. The server library waits on every connection from one thread, without a thread each; the
// routes' work runs on a pool while its connection waits. One client address holds at most 256
// connections, all clients together as many as the process may open files less a reserve; a
// connection beyond either is closed at once. Requests sent together on one connection are
// answered in order. The request bodies held at once are bounded: beyond them a request gets 503
// with a Retry-After before its body is read. A reply that says "Connection: close" ends the
// connection; nothing the client sent after it is served.
class StandinServer {
public:
    // Longest wait for the next bytes of a request, the TLS handshake or an idle connection's
    // next request; a normal client sends each request at once. Counted in whole seconds.
    static constexpr std::chrono::milliseconds default_client_wait{2000};
    // Longest time for a whole request, handshake, headers and body, however its bytes trickle
    // in.
    static constexpr std::chrono::milliseconds default_request_limit{5000};

    struct Request {
        std::string method;
        std::string path;
        std::string remote_addr;
        std::string body;
        // Of the query, or of a form's body.
        std::map<std::string, std::string> params;

        bool has_param(const std::string& name) const;
        std::string get_param_value(const std::string& name) const;
    };

    struct Response {
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;

        void set_content(std::string content, const std::string& content_type);
        void set_header(const std::string& name, const std::string& value);
        std::string get_header_value(const std::string& name) const;
    };

    // Throws std::runtime_error when the certificate or key cannot be read.
    StandinServer(const std::string& certificate_file, const std::string& key_file,
                  std::chrono::milliseconds client_wait = default_client_wait,
                  std::chrono::milliseconds request_limit = default_request_limit);
    ~StandinServer();
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    // Binds to host and port (0 for any free port), for this server alone, and returns the port.
    // Throws std::runtime_error when that fails, naming the port when another holds it.
    int bind(const std::string& host, int port);
    // Serves until stop(), and returns once every request being answered has ended, or a second
    // after the stop at the latest; false when serving failed (the certificate or key cannot be
    // used). The connections are closed only when the server is destroyed; a request read whole
    // after the return gets 503.
    bool listen();
    // Whether a request was still being answered when listen() returned: its work goes on, and
    // the server's destruction waits for it.
    bool answering_after_listen() const;
    bool is_running() const;
    // From any thread; lost when it comes before the server runs. Requests being answered are
    // finished, as long as each is made and taken by its client within a second; every other
    // connection is cut, and the services are told to turn away work that requests wait for
    // (when_stopping).
    void stop();
    // For further services: called by stop(), on its thread, so that work a request waits for
    // ends soon.
    void when_stopping(std::function<void()> stopping);

    using Handler = std::function<void(const Request&, Response&)>;
    // For further services to add their routes before the server runs. These routes take only
    // plain bodies.
    void get(const std::string& path, Handler handler);
    void post(const std::string& path, Handler handler);

    // The exchange of one request, kept by the server library for its connection.
    struct Exchange;

private:
    struct Route {
        Handler handler;
        // Takes chunked and compressed bodies too.
        bool any_body = false;
    };

    // The server library's callbacks, which reach the members below.
    struct Callbacks;
    friend struct Callbacks;

    std::unique_ptr<Exchange> begin(MHD_Connection* connection, const char* url,
                                    const char* method);
    void take_body(Exchange& exchange, const char* upload, std::size_t size);
    void dispatch(MHD_Connection* connection, Exchange& exchange);
    bool answer(MHD_Connection* connection, Exchange& exchange);
    const Route* route_of(const std::string& method, const std::string& path) const;
    bool take_bytes(Exchange& exchange, std::size_t bytes);
    void give_back(Exchange& exchange);
    void answer_proxy(const Request& request, Response& response) const;

    const std::string certificate_;
    const std::string key_;
    const std::chrono::milliseconds client_wait_;
    std::unique_ptr<ConnectionDeadlines> deadlines_;
    std::map<std::pair<std::string, std::string>, Route> routes_;
    std::vector<std::function<void()>> when_stopping_;
    QThreadPool workers_;
    FileDescriptor listening_socket_;
    MHD_Daemon* daemon_ = nullptr;
    std::atomic<std::size_t> held_bytes_ = 0;
    std::atomic<bool> running_ = false;
    std::atomic<bool> stopping_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_asked_ = false;
    std::size_t answering_ = 0;
    bool answering_after_listen_ = false;
    ProxyAnswerWriter writer_;
};
