// Requests a second over one kept-alive TLS connection: the stand-in (the real program, started
// here) beside its floor, a server of the same HTTP library answering a fixed reply in this
// process. The goal is the stand-in within a factor of 2 of the floor.

#include <httplib.h>

#include <QProcess>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

namespace {

const char* const standin_proxy_path = "/api/gemini-proxy";
const std::string standin_certificate = QUORVANE_BENCHMARK_CERT_DIR "/server.pem";
const std::string standin_key = QUORVANE_BENCHMARK_CERT_DIR "/server.key";
const std::string standin_request = R"({"message":"Hello there"})";

// The built quorvane-standin on a free port, stopped when the object goes.
class RunningStandin {
public:
    RunningStandin() {
        process_.start(QStringLiteral(QUORVANE_BENCHMARK_OUTPUT_DIR "/quorvane-standin"),
                       {"--port", "0", "--certificate", QString::fromStdString(standin_certificate),
                        "--key", QString::fromStdString(standin_key)});
        if (!process_.waitForReadyRead(20000))
            return;
        const auto port =
            QRegularExpression(R"(:(\d+)\s*$)").match(QString::fromUtf8(process_.readLine()));
        port_ = port.hasMatch() ? port.captured(1).toInt() : 0;
    }
    ~RunningStandin() {
        process_.terminate();
        process_.waitForFinished(10000);
    }
    RunningStandin(const RunningStandin&) = delete;
    RunningStandin& operator=(const RunningStandin&) = delete;

    int port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

// A server of the same library with the stand-in's connection settings and a reply of the
// stand-in's shape, served from a thread of this process.
class FixedReplyServer {
public:
    FixedReplyServer()
        : server_(standin_certificate.c_str(), standin_key.c_str()) {
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_max_count(10000);
        server_.Post(standin_proxy_path, [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"success":true,"response":"Stand-in answer to a prompt )"
                                 R"(of 2 words: Hello there","timestamp":)"
                                 R"("2026-01-01T00:00:00.000Z","error":null})",
                                 "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        serving_ = std::thread([this] { server_.listen_after_bind(); });
        while (port_ > 0 && !server_.is_running())
            std::this_thread::yield();
    }
    ~FixedReplyServer() {
        server_.stop();
        serving_.join();
    }
    FixedReplyServer(const FixedReplyServer&) = delete;
    FixedReplyServer& operator=(const FixedReplyServer&) = delete;

    int port() const { return port_; }

private:
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread serving_;
};

void post_over_one_connection(benchmark::State& state, int port) {
    if (port <= 0)
        return state.SkipWithError("the server did not start");
    httplib::SSLClient client("127.0.0.1", port);
    client.set_ca_cert_path(QUORVANE_BENCHMARK_CERT_DIR "/ca.pem");
    client.enable_server_certificate_verification(true);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    for (auto _ : state) {
        const auto result = client.Post(standin_proxy_path, standin_request, "application/json");
        if (!result || result->status != 200)
            return state.SkipWithError("a request failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void standin_requests(benchmark::State& state) {
    const RunningStandin standin;
    post_over_one_connection(state, standin.port());
}

void fixed_reply_floor_requests(benchmark::State& state) {
    const FixedReplyServer floor;
    post_over_one_connection(state, floor.port());
}

} // namespace

// items_per_second is requests a second; the floor comes right after the stand-in.
BENCHMARK(standin_requests)->UseRealTime()->MinTime(2.0);
BENCHMARK(fixed_reply_floor_requests)->UseRealTime()->MinTime(2.0);
