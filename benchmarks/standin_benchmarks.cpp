// Requests a second over one kept-alive TLS connection: the stand-in (the real program, started
// here) beside its floor, a server of the same HTTP library answering a fixed reply in this
// process. The goal is the stand-in within a factor of 2 of the floor.
//
// Then the account service under attack, each figure beside its floor and goal: a correct
// sign-in while 100 threads send wrong passwords (goal 1 s), a correct sign-in while 50 addresses
// flood sign-ups (goal 1 s), sign-ins for unknown and known addresses (medians within 10 percent),
// the cost of a mail with 0 and with 5,000 mails in the outbox (goal: the same), a request while
// 300 clients trickle theirs in (served, where it once waited until they left), and the stop of an
// idle stand-in (goal 0.2 s).

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char* const standin_proxy_path = "/api/gemini-proxy";
const std::string standin_certificate = QUORVANE_BENCHMARK_CERT_DIR "/server.pem";
const std::string standin_key = QUORVANE_BENCHMARK_CERT_DIR "/server.key";
const std::string standin_request = R"({"message":"Hello there"})";

// The built quorvane-standin on a free port with a new data folder, which prepare may fill first;
// stopped when the object goes.
class RunningStandin {
public:
    explicit RunningStandin(const std::function<void(const QString&)>& prepare = {}) {
        if (prepare)
            prepare(data_.path());
        process_.start(QStringLiteral(QUORVANE_BENCHMARK_OUTPUT_DIR "/quorvane-standin"),
                       {"--port", "0", "--certificate", QString::fromStdString(standin_certificate),
                        "--key", QString::fromStdString(standin_key), "--data", data_.path()});
        if (!process_.waitForReadyRead(20000))
            return;
        const auto port =
            QRegularExpression(R"(:(\d+)\s*$)").match(QString::fromUtf8(process_.readLine()));
        port_ = port.hasMatch() ? port.captured(1).toInt() : 0;
        while (demo_password_.isEmpty() && process_.waitForReadyRead(20000))
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                if (line.startsWith("Demo password: "))
                    demo_password_ = line.mid(15);
            }
    }
    ~RunningStandin() {
        process_.terminate();
        process_.waitForFinished(10000);
    }
    RunningStandin(const RunningStandin&) = delete;
    RunningStandin& operator=(const RunningStandin&) = delete;

    int port() const { return port_; }
    std::string demo_password() const { return demo_password_.toStdString(); }
    QProcess& process() { return process_; }

private:
    QTemporaryDir data_;
    QProcess process_;
    int port_ = 0;
    QString demo_password_;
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

using Json = nlohmann::ordered_json;

// An HTTPS client of the stand-in whose connections come from the given loopback address.
std::unique_ptr<httplib::SSLClient> client_from(int port, const std::string& address) {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    client->set_ca_cert_path(QUORVANE_BENCHMARK_CERT_DIR "/ca.pem");
    client->enable_server_certificate_verification(true);
    client->set_interface(address);
    client->set_read_timeout(60);
    return client;
}

// A new loopback address for each call: the stand-in limits failed sign-ins per address.
std::string new_address() {
    static int count = 0;
    ++count;
    return "127.1." + std::to_string(count / 250) + "." + std::to_string(1 + count % 250);
}

std::string sign_in_body(const std::string& email, const std::string& password) {
    return Json{{"email", email}, {"password", password}}.dump();
}

void sign_up(int port, const std::string& email) {
    client_from(port, new_address())
        ->Post("/api/signup",
               Json{{"email", email},
                    {"password", "Strong1!pw"},
                    {"device_mac_address", "00:11:22:33:44:55"},
                    {"version", "main_version"}}
                   .dump(),
               "application/json");
}

// Seconds of one request.
template <typename Request> double seconds_of(Request request) {
    QElapsedTimer timer;
    timer.start();
    request();
    return double(timer.nsecsElapsed()) / 1e9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double demo_sign_in_seconds(const RunningStandin& standin) {
    return seconds_of([&] {
        const auto answer =
            client_from(standin.port(), new_address())
                ->Post("/api/login", sign_in_body("demo@quorvane.test", standin.demo_password()),
                       "application/json");
        if (!answer || answer->status != 200)
            qFatal("the demo sign-in failed");
    });
}

// Repeats are the samples of the figures; each run starts its own stand-in.
void correct_sign_in_during_a_flood_vs_alone(benchmark::State& state) {
    const RunningStandin standin;
    if (standin.port() <= 0)
        return state.SkipWithError("the stand-in did not start");
    sign_up(standin.port(), "flooded@example.com");
    std::vector<double> alone;
    std::vector<double> flooded;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i)
            alone.push_back(demo_sign_in_seconds(standin));
        std::atomic<bool> stop = false;
        std::atomic<int> answered = 0;
        std::vector<std::thread> flood;
        const std::string flood_address = new_address();
        for (int i = 0; i < 100; ++i)
            flood.emplace_back([&] {
                const auto client = client_from(standin.port(), flood_address);
                while (!stop)
                    if (client->Post("/api/login", sign_in_body("flooded@example.com", "Wrong1!pw"),
                                     "application/json"))
                        ++answered;
            });
        while (answered < 100)
            std::this_thread::yield();
        for (int i = 0; i < 5; ++i)
            flooded.push_back(demo_sign_in_seconds(standin));
        stop = true;
        for (std::thread& thread : flood)
            thread.join();
    }
    state.counters["alone_ms"] = 1000 * median(alone);
    state.counters["flood_ms"] = 1000 * median(flooded);
    state.counters["flood_max_ms"] = 1000 * *std::max_element(flooded.begin(), flooded.end());
    state.counters["goal_ms"] = 1000;
}

// Sign-ups are limited per address; 50 addresses each send them without pause, one after another.
void correct_sign_in_during_a_sign_up_flood_vs_alone(benchmark::State& state) {
    const RunningStandin standin;
    if (standin.port() <= 0)
        return state.SkipWithError("the stand-in did not start");
    std::vector<double> alone;
    std::vector<double> flooded;
    std::atomic<int> created = 0;
    std::atomic<int> refused = 0;
    std::atomic<int> accounts = 0;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i)
            alone.push_back(demo_sign_in_seconds(standin));
        std::atomic<bool> stop = false;
        std::atomic<int> answered = 0;
        std::vector<std::thread> flood;
        for (int i = 0; i < 50; ++i)
            flood.emplace_back([&, address = new_address()] {
                const auto client = client_from(standin.port(), address);
                while (!stop) {
                    const auto answer = client->Post(
                        "/api/signup",
                        Json{{"email", "flood" + std::to_string(++accounts) + "@example.com"},
                             {"password", "Strong1!pw"},
                             {"device_mac_address", "00:11:22:33:44:55"},
                             {"version", "main_version"}}
                            .dump(),
                        "application/json");
                    if (!answer)
                        continue;
                    ++answered;
                    ++(answer->status == 201 ? created : refused);
                }
            });
        while (answered < 50)
            std::this_thread::yield();
        for (int i = 0; i < 5; ++i)
            flooded.push_back(demo_sign_in_seconds(standin));
        stop = true;
        for (std::thread& thread : flood)
            thread.join();
    }
    state.counters["alone_ms"] = 1000 * median(alone);
    state.counters["flood_ms"] = 1000 * median(flooded);
    state.counters["flood_max_ms"] = 1000 * *std::max_element(flooded.begin(), flooded.end());
    state.counters["goal_ms"] = 1000;
    state.counters["accounts_created"] = created.load();
    state.counters["sign_ups_refused"] = refused.load();
}

// Numbered mails as the stand-in writes them, readable by their owner only.
void fill_outbox(const QString& data_folder, int mails) {
    const QDir outbox(QDir(data_folder).filePath("outbox"));
    QDir().mkpath(outbox.path());
    QFile::setPermissions(outbox.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (int number = 1; number <= mails; ++number) {
        QFile mail(outbox.filePath(QStringLiteral("%1-reset.eml").arg(number, 4, 10, QChar(u'0'))));
        mail.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner);
        mail.write("To: someone@example.com\nSubject: Reset your password\n\nA link\n");
    }
}

// Seconds of a password reset mail for the demo account, median of five (the most a minute).
double reset_mail_seconds(int mails_in_outbox) {
    const RunningStandin standin([&](const QString& data) { fill_outbox(data, mails_in_outbox); });
    if (standin.port() <= 0)
        qFatal("the stand-in did not start");
    std::vector<double> mails;
    for (int i = 0; i < 5; ++i)
        mails.push_back(seconds_of([&] {
            const auto answer =
                client_from(standin.port(), new_address())
                    ->Post("/api/forgot-password", Json{{"email", "demo@quorvane.test"}}.dump(),
                           "application/json");
            if (!answer || answer->status != 200)
                qFatal("a reset mail failed");
        }));
    return median(mails);
}

void mail_with_0_vs_5000_mails_in_the_outbox(benchmark::State& state) {
    std::vector<double> empty;
    std::vector<double> full;
    for (auto _ : state) {
        empty.push_back(reset_mail_seconds(0));
        full.push_back(reset_mail_seconds(5000));
    }
    state.counters["mail_at_0_ms"] = 1000 * median(empty);
    state.counters["mail_at_5000_ms"] = 1000 * median(full);
}

void unknown_vs_known_address_sign_in(benchmark::State& state) {
    const RunningStandin standin;
    if (standin.port() <= 0)
        return state.SkipWithError("the stand-in did not start");
    std::vector<double> known;
    std::vector<double> unknown;
    int accounts = 0;
    for (auto _ : state) {
        // Five failed sign-ins a minute for each known account.
        const std::string account = "known" + std::to_string(++accounts) + "@example.com";
        sign_up(standin.port(), account);
        for (int i = 0; i < 5; ++i) {
            known.push_back(seconds_of([&] {
                client_from(standin.port(), new_address())
                    ->Post("/api/login", sign_in_body(account, "Wrong1!pw"), "application/json");
            }));
            unknown.push_back(seconds_of([&] {
                client_from(standin.port(), new_address())
                    ->Post("/api/login",
                           sign_in_body("nobody" + std::to_string(unknown.size()) + "@example.com",
                                        "Wrong1!pw"),
                           "application/json");
            }));
        }
    }
    state.counters["known_ms"] = 1000 * median(known);
    state.counters["unknown_ms"] = 1000 * median(unknown);
    state.counters["difference_percent"] =
        100 * std::abs(median(unknown) - median(known)) / median(known);
    state.counters["goal_percent"] = 10;
}

// A TLS client that sends a request line, then one header byte a second, until stopped.
// open counts the clients whose request has begun and whose connection still holds; ended those
// that are done.
void trickle(int port, const std::atomic<bool>& stop, std::atomic<int>& open,
             std::atomic<int>& ended) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    SSL_CTX* const context = SSL_CTX_new(TLS_client_method());
    SSL* const session = SSL_new(context);
    SSL_set_fd(session, socket);
    const std::string line = "POST /api/gemini-proxy HTTP/1.1\r\nX-Slow: ";
    bool holds = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                 SSL_connect(session) == 1 && SSL_write(session, line.data(), int(line.size())) > 0;
    if (holds)
        ++open;
    while (holds && !stop) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        holds = SSL_write(session, "x", 1) > 0;
        if (!holds)
            --open;
    }
    ++ended;
    SSL_free(session);
    SSL_CTX_free(context);
    ::close(socket);
}

void request_while_300_clients_trickle_vs_alone(benchmark::State& state) {
    std::signal(SIGPIPE, SIG_IGN);
    const RunningStandin standin;
    if (standin.port() <= 0)
        return state.SkipWithError("the stand-in did not start");
    const auto request = [&] {
        const auto answer = client_from(standin.port(), "127.0.0.1")
                                ->Post(standin_proxy_path, standin_request, "application/json");
        if (!answer || answer->status != 200)
            qFatal("a request failed");
    };
    std::vector<double> alone;
    std::vector<double> trickled;
    int fewest_open = 300;
    for (auto _ : state) {
        alone.push_back(seconds_of(request));
        std::atomic<bool> stop = false;
        std::atomic<int> open = 0;
        std::atomic<int> ended = 0;
        std::vector<std::thread> slow;
        for (int i = 0; i < 300; ++i)
            slow.emplace_back([&] { trickle(standin.port(), stop, open, ended); });
        // The stand-in serves 256 connections at once.
        while (open < 256 && ended < 300)
            std::this_thread::yield();
        fewest_open = std::min(fewest_open, open.load());
        trickled.push_back(seconds_of(request));
        stop = true;
        for (std::thread& thread : slow)
            thread.join();
    }
    state.counters["alone_ms"] = 1000 * median(alone);
    state.counters["trickled_ms"] = 1000 * median(trickled);
    state.counters["slow_clients"] = fewest_open;
    state.counters["request_deadline_ms"] = 5000;
}

void stop_of_an_idle_standin(benchmark::State& state) {
    std::vector<double> stops;
    for (auto _ : state) {
        RunningStandin standin;
        // A kept-alive connection, as the program leaves after a request.
        auto client = client_from(standin.port(), "127.0.0.1");
        client->set_keep_alive(true);
        client->Post(standin_proxy_path, standin_request, "application/json");
        stops.push_back(seconds_of([&] {
            ::kill(pid_t(standin.process().processId()), SIGTERM);
            standin.process().waitForFinished(10000);
        }));
    }
    state.counters["stop_ms"] = 1000 * median(stops);
    state.counters["goal_ms"] = 200;
}

} // namespace

// items_per_second is requests a second; the floor comes right after the stand-in.
BENCHMARK(standin_requests)->UseRealTime()->MinTime(2.0);
BENCHMARK(fixed_reply_floor_requests)->UseRealTime()->MinTime(2.0);
BENCHMARK(correct_sign_in_during_a_flood_vs_alone)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(correct_sign_in_during_a_sign_up_flood_vs_alone)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(unknown_vs_known_address_sign_in)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(mail_with_0_vs_5000_mails_in_the_outbox)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(request_while_300_clients_trickle_vs_alone)->Iterations(2)->Unit(benchmark::kSecond);
BENCHMARK(stop_of_an_idle_standin)->Iterations(5)->Unit(benchmark::kSecond);
