/*
 * An HTTPS server on a loopback port, run by httplib on its own thread, answers every method and
 * path with a reply the test sets, keeps each request, and can delay a reply or stream its body
 * piece by piece. The handler copies each request, takes its reply from serve() under the mutex,
 * then either sets the body whole or hands it to stream(), whose pieces all pass through
 * send_piece(). The destructor sets stopped_ and wakes the condition variable before stopping
 * httplib, so that waiting delays and pauses end and the listening thread can be joined.
 */
#include "TestHttpsServer.h"

#include "TestPaths.h"

#include <httplib.h>

#include <QByteArrayView>
#include <QTcpServer>

#include <algorithm>

#include <stdexcept>

// Header names are case-insensitive; clients send them in either case (HTTP/2 and some HTTP/1.1
// clients in lower case).
std::string TestHttpsServer::Request::header(const std::string& name) const {
    // A linear search where the first matching name wins; a name not sent gives an empty string.
    auto found = std::find_if(headers.begin(), headers.end(), [&name](const auto& header) {
        return QByteArrayView(header.first).compare(QByteArrayView(name), Qt::CaseInsensitive) == 0;
    });
    return found == headers.end() ? std::string() : found->second;
}

namespace {

// Each certificate choice maps to its certificate and key files; a value outside the enumeration
// throws.
std::pair<const char*, const char*> test_server_identity(TestHttpsServer::Certificate certificate) {
    switch (certificate) {
    case TestHttpsServer::Certificate::Trusted:
        return {test_paths::server_certificate, test_paths::server_key};
    case TestHttpsServer::Certificate::Untrusted:
        return {test_paths::untrusted_certificate, test_paths::untrusted_key};
    case TestHttpsServer::Certificate::PrivateRoot:
        return {test_paths::private_root_server_certificate, test_paths::private_root_server_key};
    }
    throw std::logic_error("test server: unknown certificate");
}

} // namespace

TestHttpsServer::TestHttpsServer(Certificate certificate)
    : TestHttpsServer(test_server_identity(certificate).first,
                      test_server_identity(certificate).second) {}

TestHttpsServer::TestHttpsServer(const std::string& certificate_file, const std::string& key_file) {
    // Unreadable or mismatched files leave the server invalid, and the constructor throws rather
    // than serve nothing.
    server_ = std::make_unique<httplib::SSLServer>(certificate_file.c_str(), key_file.c_str());
    if (!server_->is_valid())
        throw std::runtime_error("test server: certificate files cannot be read");

    auto handler = [this](const httplib::Request& in, httplib::Response& out) {
        // The request is copied into the server's own type so that serve() can keep it after
        // httplib's request is gone.
        Request request{in.method, in.path, in.body, {in.headers.begin(), in.headers.end()}};
        Reply reply;
        serve(request, reply);
        out.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            out.set_header(name, value);
        if (reply.stream)
            stream(reply, out);
        else
            out.set_content(reply.body, reply.content_type.c_str());
    };
    // Without it, a small answer waits for the client's delayed acknowledgement, some 40 ms:
    // a floor no real server has.
    server_->set_tcp_nodelay(true);
    // The pattern matches every path, so all five methods reach the one handler.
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
        // stopped_ is set under the lock so that a wait in serve() or send_piece() that checks it
        // cannot miss the notification.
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

void TestHttpsServer::set_reply_at(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    // A reply for an exact path takes the place of the general reply for that path only.
    replies_at_[path] = std::move(reply);
}

QString TestHttpsServer::url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(path);
}

std::vector<TestHttpsServer::Request> TestHttpsServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t TestHttpsServer::replies_begun() const {
    std::lock_guard lock(mutex_);
    return replies_begun_;
}

int TestHttpsServer::unused_port() {
    QTcpServer probe;
    // Listening on port 0 lets the system pick a port, which is free while probe holds it.
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed again when probe goes
}

TestHttpsServer::Reply TestHttpsServer::dripping_reply() {
    Reply reply{200, " "};
    // A one-byte piece after each 100 ms pause, 600 bytes in all: about a minute of dripping.
    reply.stream = Stream{std::chrono::milliseconds(100), 600};
    return reply;
}

TestHttpsServer::Reply TestHttpsServer::endless_reply() {
    Reply reply{200, std::string(64 * 1024, ' ')};
    // A total of zero streams chunked without end, each piece the whole 64 KB body.
    reply.stream = Stream{};
    return reply;
}

TestHttpsServer::Reply TestHttpsServer::oversized_reply(int status) {
    Reply reply{status, std::string(64 * 1024, 'x')};
    // Fifty million declared bytes, sent in 64 KB pieces with no pause.
    reply.stream = Stream{std::chrono::milliseconds(0), 50'000'000};
    return reply;
}

TestHttpsServer::Reply TestHttpsServer::undeclared_oversized_reply() {
    Reply reply{200, std::string(64 * 1024, ' ')};
    // Not declared: chunked with no Content-Length, ending after seventeen million bytes.
    reply.stream = Stream{std::chrono::milliseconds(0), 17'000'000, false};
    return reply;
}

void TestHttpsServer::serve(const Request& request, Reply& reply) {
    std::unique_lock lock(mutex_);
    requests_.push_back(request);
    const auto at_path = replies_at_.find(request.path);
    // The reply is copied, so a set_reply() during the delay does not change one already chosen.
    reply = at_path == replies_at_.end() ? reply_ : at_path->second;
    // A delayed reply ends early when the server stops, so the tests never wait it out.
    const std::size_t delays_ended = delays_ended_;
    stopping_.wait_for(lock, reply.delay,
                       [&] { return stopped_ || delays_ended_ != delays_ended; });
    // Counted after the delay, so a delayed reply still waiting is not yet counted.
    ++replies_begun_;
}

void TestHttpsServer::end_delays() {
    {
        std::lock_guard lock(mutex_);
        ++delays_ended_;
    }
    stopping_.notify_all();
}

void TestHttpsServer::stream(const Reply& reply, httplib::Response& out) {
    if (reply.body.empty())
        throw std::invalid_argument("test server: a streamed body needs a piece to repeat");
    const std::size_t total = reply.stream->total_bytes;
    // For 600 bytes of " ", the first call has sent 0: left is 600, and a piece of min(600, 1) = 1
    // byte goes.
    if (total == 0 || !reply.stream->declared) {
        out.set_chunked_content_provider(
            reply.content_type, [this, reply, total](std::size_t sent, httplib::DataSink& sink) {
                if (total > 0 && sent >= total) {
                    sink.done();
                    return true;
                }
                const std::size_t left = total > 0 ? total - sent : reply.body.size();
                return send_piece(reply, std::min(left, reply.body.size()), sink);
            });
        return;
    }
    out.set_content_provider(
        total, reply.content_type,
        [this, reply](std::size_t, std::size_t length, httplib::DataSink& sink) {
            // httplib asks for the bytes still declared; a piece never exceeds the body.
            return send_piece(reply, std::min(length, reply.body.size()), sink);
        });
}

bool TestHttpsServer::send_piece(const Reply& reply, std::size_t bytes, httplib::DataSink& sink) {
    {
        std::unique_lock lock(mutex_);
        // The wait returns true only when stopped_ is set, and false then ends the response early.
        if (stopping_.wait_for(lock, reply.stream->pause, [this] { return stopped_; }))
            return false;
    }
    return sink.write(reply.body.data(), bytes);
}
