#pragma once

#include <QMetaType>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class DataSink;
struct Response;
class SSLServer;
} // namespace httplib

// A programmable HTTPS server on 127.0.0.1 for the network tests. It serves every path and
// method with the current reply and records what it was sent. It runs on threads of its own,
// so blocking clients on the test's thread can talk to it.
class TestHttpsServer {
public:
    // Trusted: signed by the build's extra authority. Untrusted: self-signed, known to no one.
    // PrivateRoot: signed by a root that only a test's own system store holds.
    enum class Certificate { Trusted, Untrusted, PrivateRoot };

    // A streamed body sends the reply's body again and again, one piece every `pause`, until
    // `total_bytes` have gone (declared up front as the length unless `declared` is false, then
    // chunked) or, when zero, without end (chunked). Either way it stops when the client goes or
    // the server stops.
    struct Stream {
        std::chrono::milliseconds pause{0};
        std::size_t total_bytes = 0;
        bool declared = true;
    };

    struct Reply {
        int status = 200;
        std::string body;
        std::string content_type = "application/json";
        std::chrono::milliseconds delay{0};
        std::vector<std::pair<std::string, std::string>> headers{}; // beside the usual ones
        std::optional<Stream> stream{};
    };

    struct Request {
        std::string method;
        std::string path;
        std::string body;
        std::multimap<std::string, std::string> headers;
        std::string header(const std::string& name) const;
    };

    explicit TestHttpsServer(Certificate certificate = Certificate::Trusted);
    // Serves with the certificate and key of these PEM files.
    TestHttpsServer(const std::string& certificate_file, const std::string& key_file);
    ~TestHttpsServer();
    TestHttpsServer(const TestHttpsServer&) = delete;
    TestHttpsServer& operator=(const TestHttpsServer&) = delete;

    void set_reply(Reply reply);
    // The reply to requests for path, in place of the one set_reply sets.
    void set_reply_at(const std::string& path, Reply reply);
    int port() const { return port_; }
    QString url(const QString& path = "/") const;
    std::vector<Request> requests() const;
    // How many replies have begun to go out: a delayed reply counts once its delay is over.
    std::size_t replies_begun() const;
    // Ends the delay of every reply that waits now, as if it were over.
    void end_delays();

    // A port on 127.0.0.1 on which nothing listens.
    static int unused_port();

    // Replies of hostile servers: one byte every 100 ms for a minute (a reply of blanks, which a
    // client without a deadline would take whole), a body without end, a body of 50 MB whose
    // length is declared, and one of 17 MB, just past the cap, whose length is not: a client
    // that caps only what is declared, or that holds the body twice, takes it whole.
    static Reply dripping_reply();
    static Reply endless_reply();
    static Reply oversized_reply(int status = 200);
    static Reply undeclared_oversized_reply();

private:
    void serve(const Request& request, Reply& reply);
    void stream(const Reply& reply, httplib::Response& out);
    // Sends one piece of a streamed body after its pause; false once the server stops.
    bool send_piece(const Reply& reply, std::size_t bytes, httplib::DataSink& sink);

    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    Reply reply_;
    std::map<std::string, Reply> replies_at_;
    std::vector<Request> requests_;
    std::size_t replies_begun_ = 0;
    std::size_t delays_ended_ = 0; // times end_delays() was called
};

Q_DECLARE_METATYPE(TestHttpsServer::Reply)
