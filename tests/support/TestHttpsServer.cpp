#include "TestHttpsServer.h"

#include "TestPaths.h"

#include <httplib.h>

#include <QTcpServer>

#include <stdexcept>

std::string TestHttpsServer::Request::header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

TestHttpsServer::TestHttpsServer(Certificate certificate) {
    const bool trusted = certificate == Certificate::Trusted;
    server_ = std::make_unique<httplib::SSLServer>(
        trusted ? test_paths::server_certificate : test_paths::untrusted_certificate,
        trusted ? test_paths::server_key : test_paths::untrusted_key);
    if (!server_->is_valid())
        throw std::runtime_error("test server: certificate files cannot be read");

    auto handler = [this](const httplib::Request& in, httplib::Response& out) {
        Request request{in.method, in.path, in.body, {in.headers.begin(), in.headers.end()}};
        Reply reply;
        serve(request, reply);
        out.status = reply.status;
        out.set_content(reply.body, reply.content_type.c_str());
    };
    const std::string any = ".*";
    server_->Get(any, handler).Post(any, handler).Put(any, handler);
    server_->Delete(any, handler).Patch(any, handler);

    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("test server: cannot bind to 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop() before the server runs is lost, and the destructor would then wait for ever.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpsServer::~TestHttpsServer() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    stopping_.notify_all();
    server_->stop();
    thread_.join();
}

void TestHttpsServer::set_reply(Reply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}

QString TestHttpsServer::url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(path);
}

std::vector<TestHttpsServer::Request> TestHttpsServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int TestHttpsServer::unused_port() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed again when probe goes
}

void TestHttpsServer::serve(const Request& request, Reply& reply) {
    std::unique_lock lock(mutex_);
    requests_.push_back(request);
    reply = reply_;
    // A delayed reply ends early when the server stops, so the tests never wait it out.
    stopping_.wait_for(lock, reply.delay, [this] { return stopped_; });
}
