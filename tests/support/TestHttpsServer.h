#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

// A programmable HTTPS server on 127.0.0.1 for the network tests. It serves every path and
// method with the current reply and records what it was sent. It runs on threads of its own,
// so blocking clients on the test's thread can talk to it.
class TestHttpsServer {
public:
    enum class Certificate { Trusted, Untrusted };

    struct Reply {
        int status = 200;
        std::string body;
        std::string content_type = "application/json";
        std::chrono::milliseconds delay{0};
    };

    struct Request {
        std::string method;
        std::string path;
        std::string body;
        std::multimap<std::string, std::string> headers;
        std::string header(const std::string& name) const;
    };

    explicit TestHttpsServer(Certificate certificate = Certificate::Trusted);
    ~TestHttpsServer();
    TestHttpsServer(const TestHttpsServer&) = delete;
    TestHttpsServer& operator=(const TestHttpsServer&) = delete;

    void set_reply(Reply reply);
    int port() const { return port_; }
    QString url(const QString& path = "/") const;
    std::vector<Request> requests() const;

    // A port on 127.0.0.1 on which nothing listens.
    static int unused_port();

private:
    void serve(const Request& request, Reply& reply);

    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    Reply reply_;
    std::vector<Request> requests_;
};
