#pragma once

#include "ProxyAnswerWriter.h"

#include <memory>
#include <string>

namespace httplib {
class Server;
class SSLServer;
struct Request;
struct Response;
} // namespace httplib

// The HTTPS side of the stand-in: serves the AI proxy's endpoint POST /api/gemini-proxy.
// Malformed requests get a JSON reply with "success" false and a 4xx status; the server goes on
// serving.
class StandinServer {
public:
    // Throws std::runtime_error when the certificate or key cannot be used.
    StandinServer(const std::string& certificate_file, const std::string& key_file);
    ~StandinServer();
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    // Binds to host and port (0 for any free port) and returns the port. Throws
    // std::runtime_error when that fails.
    int bind(const std::string& host, int port);
    // Serves until stop(); false when serving failed.
    bool listen();
    bool is_running() const;
    // From any thread; lost when it comes before the server runs.
    void stop();
    // For further services to add their routes before the server runs.
    httplib::Server& routes();

private:
    void answer_proxy(const httplib::Request& request, httplib::Response& response) const;

    std::unique_ptr<httplib::SSLServer> server_;
    ProxyAnswerWriter writer_;
};
