// The stand-in's answers to the program's own prompts of the nine types, 10,000 to 999,000
// characters long, over one kept-alive TLS connection: the stand-in (the real program, started
// here) beside its floor, libmicrohttpd's own minimal HTTPS server answering a fixed reply in this
// process. The goal is the stand-in at least half as fast as the floor.
//
// Then the account service under attack, each figure beside its floor and goal: a correct
// sign-in while 100 threads send wrong passwords (goal 1 s), a correct sign-in while 50 addresses
// flood sign-ups (goal 1 s), sign-ins for unknown and known addresses (medians within 10 percent),
// the processor time of a refused sign-in beside a failed one (goal: under half, as a refusal
// hashes nothing), the cost of a mail with 0 and with 5,000 mails in the outbox (goal: the same),
// a request while 300 clients trickle theirs in (served), and the stop of an idle stand-in (goal
// 0.2 s).
//
// Then the connections under attack: a request from another address while one address holds 256
// or 1,000 kept-alive connections, each asking for a page every 1.5 s (goal 1 s), and the
// stand-in's peak and resident memory under 200 parallel 6 MB prompts (goal under 300 MB, given
// back after), each beside the same on an idle stand-in.
//
// Then hostile local clients, each figure beside the same on an idle stand-in: sign-ins and page
// requests from 127.0.0.1 while 32 silent connections from there are held open and reopened when
// cut (goal: all answered, within 1 s); 20 runs of ten pages while 40 such connections reopen as
// soon as they are cut or refused (goal: ten of ten in every run); a sign-in beside 1,000 and 2,500
// connections that never finish their handshake (goal 1 s); the stand-in's peak memory, its memory
// after a quiet second (goal: within 20 MB of idle), its cores, sign-ins, and pages from
// 127.0.0.1 (goal 1 s) while 32 connections, or 512 addresses, send endless headers or an endless
// request line, or 16 send a chunked body's endless chunk-size line; the processor time of 48
// connections sending chunk-size lines within their bound, each with a byte of data (goal: one core
// at most); the stop of a busy stand-in (goal 2 s); floods from every other loopback address (1,000
// silent connections, handshakes as fast as 64 clients make them, 300 clients sending a byte a
// second): pages from 127.0.0.1 meanwhile (goal: within 1 s), the stand-in's cores (goal: one at
// most), its peak memory (goal: within 20 MB of idle), its first answer after the flood (goal: 1 s)
// and its stop (goal: 2 s); three requests sent at once on one connection (goal: three answers).
// QUORVANE_BENCHMARK_STANDIN names another build of the stand-in for the same figures before a
// change; QUORVANE_BENCHMARK_EARLIER_STANDIN names an earlier build that the proxy requests also
// go to, in turn with this one, so that both meet the machine's load alike.

#include "PromptValues.h"
#include "QuestionGenerator.h"
#include "Spread.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <microhttpd.h>

#include <openssl/ssl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/resource.h>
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
    explicit RunningStandin(const std::function<void(const QString&)>& prepare = {},
                            const QString& program = built_program()) {
        if (prepare)
            prepare(data_.path());
        process_.start(program,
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

    // Another build of the stand-in may be named, for figures beside an older one.
    static QString built_program() {
        return qEnvironmentVariable("QUORVANE_BENCHMARK_STANDIN",
                                    QUORVANE_BENCHMARK_OUTPUT_DIR "/quorvane-standin");
    }

    int port() const { return port_; }
    std::string demo_password() const { return demo_password_.toStdString(); }
    QProcess& process() { return process_; }

private:
    QTemporaryDir data_;
    QProcess process_;
    int port_ = 0;
    QString demo_password_;
};

// libmicrohttpd's own minimal HTTPS server, as the stand-in starts it: one poll thread, the
// stand-in's certificate, each request's body read whole and a fixed reply of the stand-in's
// shape.
class FixedReplyServer {
public:
    FixedReplyServer()
        : certificate_(file_text(standin_certificate))
        , key_(file_text(standin_key)) {
        sockaddr_in loopback{};
        loopback.sin_family = AF_INET;
        loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        daemon_ = MHD_start_daemon(MHD_USE_POLL_INTERNAL_THREAD | MHD_USE_TLS, 0, nullptr, nullptr,
                                   &FixedReplyServer::answer, nullptr, MHD_OPTION_SOCK_ADDR,
                                   &loopback, MHD_OPTION_HTTPS_MEM_CERT, certificate_.c_str(),
                                   MHD_OPTION_HTTPS_MEM_KEY, key_.c_str(), MHD_OPTION_END);
        const MHD_DaemonInfo* const info =
            daemon_ ? MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
        port_ = info ? info->port : 0;
    }
    ~FixedReplyServer() {
        if (daemon_)
            MHD_stop_daemon(daemon_);
    }
    FixedReplyServer(const FixedReplyServer&) = delete;
    FixedReplyServer& operator=(const FixedReplyServer&) = delete;

    int port() const { return port_; }

private:
    static std::string file_text(const std::string& path) {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    static MHD_Result answer(void*, MHD_Connection* connection, const char*, const char*,
                             const char*, const char*, std::size_t* upload_size, void** context) {
        static int started = 0;
        if (!*context) {
            *context = &started;
            return MHD_YES;
        }
        if (*upload_size > 0) {
            *upload_size = 0;
            return MHD_YES;
        }
        static const std::string reply =
            R"({"success":true,"response":"Stand-in answer to a prompt of 2 words: Hello )"
            R"(there","timestamp":"2026-01-01T00:00:00.000Z","error":null})";
        MHD_Response* const response = MHD_create_response_from_buffer_with_free_callback_cls(
            reply.size(), const_cast<char*>(reply.data()), nullptr, nullptr);
        MHD_add_response_header(response, "Content-Type", "application/json");
        const MHD_Result queued = MHD_queue_response(connection, 200, response);
        MHD_destroy_response(response);
        return queued;
    }

    const std::string certificate_;
    const std::string key_;
    MHD_Daemon* daemon_ = nullptr;
    int port_ = 0;
};

// A kept-alive client of a server on this machine, checking the build's authority.
std::unique_ptr<httplib::SSLClient> kept_alive_client(int port) {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    client->set_ca_cert_path(QUORVANE_BENCHMARK_CERT_DIR "/ca.pem");
    client->enable_server_certificate_verification(true);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    client->set_read_timeout(60);
    return client;
}

// A lesson of about characters characters: sentences of a vocabulary of a few thousand made-up
// words, the frequent ones far more often than the rare ones, as in a real text.
QString lesson_of(qsizetype characters) {
    const QStringList syllables = {"ka", "lo", "mi",   "ter", "sun", "pha", "ro", "dex",
                                   "vi", "ne", "stra", "op",  "lu",  "gen", "ta", "wor"};
    QStringList vocabulary = {"the", "and", "of", "a", "in", "is", "water", "light", "plant"};
    for (int i = 0; vocabulary.size() < 3000; ++i)
        vocabulary << syllables[i % 16] + syllables[(i / 16) % 16] + syllables[(i / 256) % 16];
    QString lesson;
    lesson.reserve(characters + 100);
    quint32 state = 12345;
    for (int word = 1; lesson.size() < characters; ++word) {
        state = state * 1664525u + 1013904223u;
        const double uniform = double(state >> 8) / double(1u << 24);
        lesson += vocabulary[qsizetype(uniform * uniform * uniform * double(vocabulary.size()))];
        lesson += word % 12 == 0 ? (word % 60 == 0 ? QStringLiteral(".\n") : QStringLiteral(". "))
                                 : QStringLiteral(" ");
    }
    lesson.truncate(characters);
    return lesson;
}

// One of the program's own prompts of a type, built by its template to characters characters.
std::string real_prompt(const QString& type, qsizetype characters) {
    std::map<QString, QString> values = benchmark_prompt_values(QString());
    const qsizetype frame = QuestionGenerator::build_prompt(type, values).size();
    values["lesson_text"] = lesson_of(characters - frame);
    return QuestionGenerator::build_prompt(type, values).toStdString();
}

// Milliseconds of one proxy request over client, which must be answered.
double proxy_milliseconds(httplib::SSLClient& client, const std::string& body) {
    QElapsedTimer timer;
    timer.start();
    const auto result = client.Post(standin_proxy_path, body, "application/json");
    if (!result || result->status != 200)
        qFatal("a proxy request failed");
    return double(timer.nsecsElapsed()) / 1e6;
}

const QStringList prompt_types = {"crossword",  "dialog_cards",      "true_false",
                                  "drag_words", "fill_blanks",       "find_words",
                                  "mark_words", "single_choice_set", "multiple_choice"};

// Each request of a prompt type to the stand-in is followed by the same to the floor, over one
// kept-alive connection each, so that the machine's other work sways both alike. Prints each
// type's milliseconds of both sides and the floor's share of the stand-in's (the stand-in's speed
// as a fraction of the floor's); the counters hold those of all types together. An earlier build,
// when named, is asked too, before or after the stand-in in turn, and the stand-in's median is set
// beside its median.
void real_prompts_beside_the_floor(benchmark::State& state) {
    const qsizetype characters = state.range(0);
    const int rounds = characters > 500000 ? 5 : characters > 50000 ? 10 : 30;
    const RunningStandin standin;
    const FixedReplyServer floor;
    const QString earlier_program = qEnvironmentVariable("QUORVANE_BENCHMARK_EARLIER_STANDIN");
    std::optional<RunningStandin> earlier;
    if (!earlier_program.isEmpty())
        earlier.emplace(nullptr, earlier_program);
    if (standin.port() <= 0 || floor.port() <= 0 || (earlier && earlier->port() <= 0))
        return state.SkipWithError("a server did not start");
    const auto standin_client = kept_alive_client(standin.port());
    const auto floor_client = kept_alive_client(floor.port());
    const auto earlier_client = earlier ? kept_alive_client(earlier->port()) : nullptr;
    std::vector<double> all_standin;
    std::vector<double> all_floor;
    std::vector<double> all_ratios;
    std::vector<double> all_earlier;
    for (auto _ : state)
        for (const QString& type : prompt_types) {
            const std::string body = Json{{"message", real_prompt(type, characters)}}.dump();
            std::vector<double> standin_ms;
            std::vector<double> floor_ms;
            std::vector<double> ratios;
            std::vector<double> earlier_ms;
            for (int round = 0; round < rounds; ++round) {
                // Each goes first in every other round.
                const bool earlier_first = earlier_client && round % 2 == 1;
                if (earlier_first)
                    earlier_ms.push_back(proxy_milliseconds(*earlier_client, body));
                standin_ms.push_back(proxy_milliseconds(*standin_client, body));
                if (earlier_client && !earlier_first)
                    earlier_ms.push_back(proxy_milliseconds(*earlier_client, body));
                floor_ms.push_back(proxy_milliseconds(*floor_client, body));
                ratios.push_back(floor_ms.back() / standin_ms.back());
            }
            const Spread s = spread_of(standin_ms);
            const Spread f = spread_of(floor_ms);
            const Spread r = spread_of(ratios);
            std::printf("%7lld chars %-17s stand-in %8.2f %8.2f %8.2f ms   floor %8.2f %8.2f "
                        "%8.2f ms   ratio %.2f %.2f %.2f (min median max)\n",
                        static_cast<long long>(characters), qPrintable(type), s.min, s.median,
                        s.max, f.min, f.median, f.max, r.min, r.median, r.max);
            if (earlier_client) {
                const Spread e = spread_of(earlier_ms);
                std::printf("%7lld chars %-17s earlier  %8.2f %8.2f %8.2f ms   stand-in / "
                            "earlier %.2f (medians)\n",
                            static_cast<long long>(characters), qPrintable(type), e.min, e.median,
                            e.max, s.median / e.median);
            }
            all_standin.insert(all_standin.end(), standin_ms.begin(), standin_ms.end());
            all_floor.insert(all_floor.end(), floor_ms.begin(), floor_ms.end());
            all_ratios.insert(all_ratios.end(), ratios.begin(), ratios.end());
            all_earlier.insert(all_earlier.end(), earlier_ms.begin(), earlier_ms.end());
        }
    report(state, "standin", all_standin, "_ms");
    report(state, "floor", all_floor, "_ms");
    report(state, "ratio", all_ratios);
    state.counters["ratio_goal"] = 0.5;
    if (all_earlier.empty())
        return;
    report(state, "earlier", all_earlier, "_ms");
    state.counters["standin_to_earlier_median"] =
        spread_of(all_standin).median / spread_of(all_earlier).median;
    state.counters["standin_to_earlier_goal"] = 1.2;
}

// An HTTPS client of the stand-in whose connections come from the given loopback address.
std::unique_ptr<httplib::SSLClient> client_from(int port, const std::string& address) {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    client->set_ca_cert_path(QUORVANE_BENCHMARK_CERT_DIR "/ca.pem");
    client->enable_server_certificate_verification(true);
    client->set_interface(address);
    client->set_read_timeout(60);
    // As the program's own client does: a small request is not held back for an acknowledgement.
    client->set_tcp_nodelay(true);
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

// The demo account's sign-ins, five alone and five during a flood, for each run.
struct SignInSeconds {
    std::vector<double> alone;
    std::vector<double> flooded;
};

// One run: five sign-ins alone, then five while a thread from each flood address sends requests
// without pause, one after another, once each thread could have had an answer. send makes one
// request over the thread's client and tells whether it was answered.
void sign_ins_alone_and_flooded(const RunningStandin& standin,
                                const std::vector<std::string>& flood_addresses,
                                const std::function<bool(httplib::SSLClient&)>& send,
                                SignInSeconds& seconds) {
    // The stand-in cuts connections beyond its bound per address.
    std::signal(SIGPIPE, SIG_IGN);
    for (int i = 0; i < 5; ++i)
        seconds.alone.push_back(demo_sign_in_seconds(standin));
    std::atomic<bool> stop = false;
    std::atomic<std::size_t> answered = 0;
    std::vector<std::thread> flood;
    for (const std::string& address : flood_addresses)
        flood.emplace_back([&, address] {
            const auto client = client_from(standin.port(), address);
            while (!stop)
                if (send(*client))
                    ++answered;
        });
    while (answered < flood_addresses.size())
        std::this_thread::yield();
    for (int i = 0; i < 5; ++i)
        seconds.flooded.push_back(demo_sign_in_seconds(standin));
    stop = true;
    for (std::thread& thread : flood)
        thread.join();
}

void count_sign_ins(benchmark::State& state, const SignInSeconds& seconds) {
    const Spread flooded = spread_of(seconds.flooded);
    state.counters["alone_ms"] = 1000 * median(seconds.alone);
    state.counters["flood_min_ms"] = 1000 * flooded.min;
    state.counters["flood_ms"] = 1000 * flooded.median;
    state.counters["flood_max_ms"] = 1000 * flooded.max;
    state.counters["goal_ms"] = 1000;
}

// Repeats are the samples of the figures; each run starts its own stand-in. 100 threads from one
// address send wrong passwords.
void correct_sign_in_during_a_flood_vs_alone(benchmark::State& state) {
    const RunningStandin standin;
    if (standin.port() <= 0)
        return state.SkipWithError("the stand-in did not start");
    sign_up(standin.port(), "flooded@example.com");
    SignInSeconds seconds;
    for (auto _ : state)
        sign_ins_alone_and_flooded(
            standin, std::vector<std::string>(100, new_address()),
            [](httplib::SSLClient& client) {
                return bool(client.Post("/api/login",
                                        sign_in_body("flooded@example.com", "Wrong1!pw"),
                                        "application/json"));
            },
            seconds);
    count_sign_ins(state, seconds);
}

// Sign-ups are limited per address; 50 addresses each send them without pause, one after another.
void correct_sign_in_during_a_sign_up_flood_vs_alone(benchmark::State& state) {
    const RunningStandin standin;
    if (standin.port() <= 0)
        return state.SkipWithError("the stand-in did not start");
    SignInSeconds seconds;
    std::atomic<int> created = 0;
    std::atomic<int> refused = 0;
    std::atomic<int> accounts = 0;
    const auto send = [&](httplib::SSLClient& client) {
        const auto answer =
            client.Post("/api/signup",
                        Json{{"email", "flood" + std::to_string(++accounts) + "@example.com"},
                             {"password", "Strong1!pw"},
                             {"device_mac_address", "00:11:22:33:44:55"},
                             {"version", "main_version"}}
                            .dump(),
                        "application/json");
        if (answer)
            ++(answer->status == 201 ? created : refused);
        return bool(answer);
    };
    for (auto _ : state) {
        std::vector<std::string> addresses;
        for (int i = 0; i < 50; ++i)
            addresses.push_back(new_address());
        sign_ins_alone_and_flooded(standin, addresses, send, seconds);
    }
    count_sign_ins(state, seconds);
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

// Processor time the process has taken so far, in clock ticks; -1 when it cannot be read.
long long processor_ticks(const QProcess& process) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the parenthesised program name; user and system time are 12 and 13.
    const QList<QByteArray> fields = stat.readAll().split(')').last().split(' ');
    return fields.value(12).toLongLong() + fields.value(13).toLongLong();
}

// Five failed sign-ins from one address, then one refused for it.
void refused_vs_failed_sign_in(benchmark::State& state) {
    RunningStandin standin;
    if (standin.port() <= 0)
        return state.SkipWithError("the stand-in did not start");
    std::vector<double> failed;
    std::vector<double> refused;
    // A new account each time, so that only the address's own limit refuses.
    const auto ticks_of = [&](const std::string& address) {
        const std::string email = "nobody" + std::to_string(failed.size()) + "@example.com";
        const long long before = processor_ticks(standin.process());
        client_from(standin.port(), address)
            ->Post("/api/login", sign_in_body(email, "Wrong1!pw"), "application/json");
        return double(processor_ticks(standin.process()) - before);
    };
    for (auto _ : state) {
        const std::string address = new_address();
        for (int i = 0; i < 5; ++i)
            failed.push_back(ticks_of(address));
        refused.push_back(ticks_of(address));
    }
    state.counters["failed_ticks"] = median(failed);
    state.counters["refused_ticks"] = median(refused);
    state.counters["goal_refused_below_ticks"] = median(failed) / 2;
}

// An IPv4 address and port for a socket. A mistyped address would leave the socket unbound, its
// connections coming from 127.0.0.1 in place of the address a figure names: the run stops.
sockaddr_in socket_address(const std::string& address, int port) {
    sockaddr_in socket_address{};
    socket_address.sin_family = AF_INET;
    socket_address.sin_port = htons(quint16(port));
    if (::inet_pton(AF_INET, address.c_str(), &socket_address.sin_addr) != 1)
        qFatal("not an IPv4 address: %s", address.c_str());
    return socket_address;
}

// The address of the i-th of many slow clients: ten from each, none from 127.0.0.1, whose own
// connections are held to the same per-address bound.
std::string slow_client_address(int i) {
    return "127.0.7." + std::to_string(1 + i / 10);
}

// A TLS client from the address from that sends a request line, then one header byte a second,
// until stopped. open counts the clients whose request has begun and whose connection still
// holds; ended those that are done.
void trickle(int port, const std::string& from, const std::atomic<bool>& stop,
             std::atomic<int>& open, std::atomic<int>& ended) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in local = socket_address(from, 0);
    const sockaddr_in address = socket_address("127.0.0.1", port);
    SSL_CTX* const context = SSL_CTX_new(TLS_client_method());
    SSL* const session = SSL_new(context);
    SSL_set_fd(session, socket);
    const std::string line = "POST /api/gemini-proxy HTTP/1.1\r\nX-Slow: ";
    bool holds =
        ::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0 &&
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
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
            slow.emplace_back(
                [&, i] { trickle(standin.port(), slow_client_address(i), stop, open, ended); });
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

// Threads that run until the object goes: each body is given the flag that tells it to end.
class StoppableThreads {
public:
    StoppableThreads() = default;
    ~StoppableThreads() {
        stop_ = true;
        for (std::thread& thread : threads_)
            thread.join();
    }
    StoppableThreads(const StoppableThreads&) = delete;
    StoppableThreads& operator=(const StoppableThreads&) = delete;

    void start(const std::function<void(const std::atomic<bool>& stop)>& body) {
        threads_.emplace_back([this, body] { body(stop_); });
    }

private:
    std::atomic<bool> stop_ = false;
    std::vector<std::thread> threads_;
};

// Holds connections kept alive from one address, each asking for a page every 1.5 s, until
// stopped; a connection the stand-in closes is opened again for the next page.
class KeepAliveHog {
public:
    KeepAliveHog(int port, int connections) {
        for (int i = 0; i < connections; ++i)
            threads_.start([this, port](const std::atomic<bool>& stop) {
                const auto client = client_from(port, "127.0.5.1");
                client->set_keep_alive(true);
                client->set_read_timeout(5);
                while (!stop) {
                    if (client->Get("/terms"))
                        ++answered_;
                    for (int wait = 0; wait < 15 && !stop; ++wait)
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
    }

    int answered() const { return answered_; }

private:
    std::atomic<int> answered_ = 0;
    // Last, so that the threads end before what they use goes.
    StoppableThreads threads_;
};

void request_during_a_keep_alive_hog_vs_alone(benchmark::State& state) {
    std::signal(SIGPIPE, SIG_IGN);
    const RunningStandin standin;
    if (standin.port() <= 0)
        return state.SkipWithError("the stand-in did not start");
    const auto request = [&] {
        const auto answer = client_from(standin.port(), "127.0.0.1")->Get("/terms");
        if (!answer || answer->status != 200)
            qFatal("a request failed");
    };
    std::vector<double> alone;
    std::vector<double> hogged;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i)
            alone.push_back(seconds_of(request));
        const KeepAliveHog hog(standin.port(), int(state.range(0)));
        // Every connection has had its first page, or a refusal.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        for (int i = 0; i < 5; ++i) {
            hogged.push_back(seconds_of(request));
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
        }
        state.counters["hog_pages_per_s"] = double(hog.answered()) / 6.5;
    }
    state.counters["alone_ms"] = 1000 * median(alone);
    state.counters["hogged_ms"] = 1000 * median(hogged);
    state.counters["hogged_max_ms"] = 1000 * *std::max_element(hogged.begin(), hogged.end());
    state.counters["goal_ms"] = 1000;
}

// A figure of the stand-in's /proc/<pid>/status in MB ("VmHWM" is the peak, "VmRSS" the present).
double memory_mb(RunningStandin& standin, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(standin.process().processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

// Each client sends its prompt until answered, waiting a second after each 503.
void send_prompts(int port, int clients, const std::string& prompt, std::atomic<int>& refused) {
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            const auto client = client_from(port, "127.0.6." + std::to_string(1 + i % 10));
            for (;;) {
                const auto answer = client->Post(standin_proxy_path, prompt, "application/json");
                if (answer && answer->status == 200)
                    return;
                ++refused;
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
}

void memory_under_parallel_6_mb_prompts_vs_one(benchmark::State& state) {
    const std::string prompt = Json{{"message", std::string(6 * 1000 * 1000, 'a')}}.dump();
    std::signal(SIGPIPE, SIG_IGN);
    for (auto _ : state) {
        RunningStandin standin;
        if (standin.port() <= 0)
            return state.SkipWithError("the stand-in did not start");
        std::atomic<int> refused = 0;
        send_prompts(standin.port(), 1, prompt, refused);
        state.counters["one_peak_mb"] = memory_mb(standin, "VmHWM:");
        const double seconds =
            seconds_of([&] { send_prompts(standin.port(), 200, prompt, refused); });
        state.counters["parallel_peak_mb"] = memory_mb(standin, "VmHWM:");
        state.counters["after_mb"] = memory_mb(standin, "VmRSS:");
        // The stand-in gives memory back once it has held no request for a moment.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["after_quiet_mb"] = memory_mb(standin, "VmRSS:");
        state.counters["refused_503"] = refused.load();
        state.counters["all_answered_s"] = seconds;
    }
    state.counters["goal_peak_mb"] = 300;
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

// A TLS connection from a loopback address that sends what it is told; its handshake may be left
// undone. Closed when the object goes.
class RawTls {
public:
    RawTls(int port, const std::string& from, bool handshake) {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in local = socket_address(from, 0);
        const sockaddr_in address = socket_address("127.0.0.1", port);
        context_ = SSL_CTX_new(TLS_client_method());
        session_ = SSL_new(context_);
        SSL_set_fd(session_, socket_);
        // A stand-in that stops reading and closes its side would hold a send for ever.
        const timeval send_wait{2, 0};
        ::setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &send_wait, sizeof(send_wait));
        open_ =
            ::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0 &&
            ::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
            (!handshake || SSL_connect(session_) == 1);
    }
    ~RawTls() {
        SSL_free(session_);
        SSL_CTX_free(context_);
        ::close(socket_);
    }
    RawTls(const RawTls&) = delete;
    RawTls& operator=(const RawTls&) = delete;

    bool open() const { return open_; }
    bool send(const std::string& bytes) {
        open_ = open_ && SSL_write(session_, bytes.data(), int(bytes.size())) > 0;
        return open_;
    }
    // What arrives until marker has come count times, the stand-in closes the connection or
    // seconds pass.
    std::string receive_until(const std::string& marker, int count, int seconds) {
        const timeval wait{1, 0};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        std::string received;
        std::array<char, 16384> buffer{};
        const QDeadlineTimer deadline(seconds * 1000);
        while (!deadline.hasExpired() &&
               QByteArray::fromStdString(received).count(marker.c_str()) < count) {
            const int got = SSL_read(session_, buffer.data(), int(buffer.size()));
            if (got > 0)
                received.append(buffer.data(), std::size_t(got));
            else if (const int error = SSL_get_error(session_, got);
                     error != SSL_ERROR_WANT_READ &&
                     (error != SSL_ERROR_SYSCALL || errno != EAGAIN))
                break;
        }
        return received;
    }
    // Whether the stand-in has closed the connection, waiting for it up to milliseconds. What it
    // sent before, left unread, does not end the wait.
    bool closed_within(int milliseconds) const {
        pollfd watched{socket_, POLLRDHUP, 0};
        return ::poll(&watched, 1, milliseconds) > 0 &&
               (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }
    // Whether the stand-in has closed the connection, without waiting.
    bool closed_by_peer() const {
        char byte = 0;
        const ssize_t got = ::recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

private:
    int socket_ = -1;
    SSL_CTX* context_ = nullptr;
    SSL* session_ = nullptr;
    bool open_ = false;
};

// Threads that each keep one connection of make() going until stopped, making it again whenever
// it ends; work(connection) runs on it once opened, until it returns false.
class HostileClients {
public:
    HostileClients(std::size_t count,
                   const std::function<std::unique_ptr<RawTls>(std::size_t)>& make,
                   const std::function<bool(RawTls&)>& work) {
        for (std::size_t i = 0; i < count; ++i)
            threads_.start([this, i, make, work](const std::atomic<bool>& stop) {
                while (!stop) {
                    const auto connection = make(i);
                    if (connection->open())
                        ++opened_;
                    while (!stop && connection->open() && work(*connection))
                        ;
                }
            });
    }

    int opened() const { return opened_; }

private:
    std::atomic<int> opened_ = 0;
    StoppableThreads threads_;
};

void allow_many_sockets() {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
}

// A sign-in of the demo account from an address: its seconds, or -1 when it failed.
double sign_in_seconds_from(const RunningStandin& standin, const std::string& address) {
    bool signed_in = false;
    const double seconds = seconds_of([&] {
        const auto answer =
            client_from(standin.port(), address)
                ->Post("/api/login", sign_in_body("demo@quorvane.test", standin.demo_password()),
                       "application/json");
        signed_in = answer && answer->status == 200;
    });
    return signed_in ? seconds : -1;
}

// Of the sign-ins' seconds, the answered ones' median and slowest, and how many were answered.
void count_answered(benchmark::State& state, const std::string& name,
                    const std::vector<double>& seconds) {
    std::vector<double> answered;
    std::copy_if(seconds.begin(), seconds.end(), std::back_inserter(answered),
                 [](double value) { return value >= 0; });
    state.counters[name + "_answered"] = double(answered.size());
    state.counters[name + "_of"] = double(seconds.size());
    if (answered.empty())
        return;
    state.counters[name + "_ms"] = 1000 * median(answered);
    state.counters[name + "_max_ms"] = 1000 * *std::max_element(answered.begin(), answered.end());
}

// 32 connections from 127.0.0.1 finish their handshake and stay silent, each made again when cut.
void sign_ins_beside_32_silent_local_connections_vs_alone(benchmark::State& state) {
    std::signal(SIGPIPE, SIG_IGN);
    const RunningStandin standin;
    if (standin.port() <= 0)
        return state.SkipWithError("the stand-in did not start");
    const auto page_seconds = [&] {
        bool served = false;
        const double seconds = seconds_of([&] {
            const auto answer = client_from(standin.port(), "127.0.0.1")->Get("/terms");
            served = answer && answer->status == 200;
        });
        return served ? seconds : -1;
    };
    std::vector<double> alone;
    std::vector<double> sign_ins;
    std::vector<double> pages;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i)
            alone.push_back(sign_in_seconds_from(standin, "127.0.0.1"));
        const HostileClients silent(
            32,
            [&](std::size_t) {
                return std::make_unique<RawTls>(standin.port(), "127.0.0.1", true);
            },
            [](RawTls& connection) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return !connection.closed_by_peer();
            });
        while (silent.opened() < 32)
            std::this_thread::yield();
        for (int i = 0; i < 13; ++i)
            sign_ins.push_back(sign_in_seconds_from(standin, "127.0.0.1"));
        for (int i = 0; i < 10; ++i)
            pages.push_back(page_seconds());
    }
    count_answered(state, "alone", alone);
    count_answered(state, "sign_in", sign_ins);
    count_answered(state, "page", pages);
    state.counters["goal_ms"] = 1000;
}

// Runs of ten page requests from 127.0.0.1, each run on a stand-in of its own, while 40 silent
// connections from there, more than the address may hold, are each made again as soon as the
// stand-in cuts or refuses it. Each page is asked for the given milliseconds after its handshake,
// as a client on a busy machine may: how many runs had all ten answered, the fewest a run had, and
// the pages' time from the connection's start.
void pages_beside_40_reconnecting_silent_local_connections(benchmark::State& state) {
    std::signal(SIGPIPE, SIG_IGN);
    const auto pause = std::chrono::milliseconds(state.range(0));
    std::vector<double> answered;
    std::vector<double> seconds;
    for (auto _ : state) {
        const RunningStandin standin;
        if (standin.port() <= 0)
            return state.SkipWithError("the stand-in did not start");
        const HostileClients silent(
            40,
            [&](std::size_t) {
                return std::make_unique<RawTls>(standin.port(), "127.0.0.1", true);
            },
            [](RawTls& connection) { return !connection.closed_within(100); });
        while (silent.opened() < 40)
            std::this_thread::yield();
        int run_answered = 0;
        for (int i = 0; i < 10; ++i) {
            bool served = false;
            const double page = seconds_of([&] {
                RawTls connection(standin.port(), "127.0.0.1", true);
                std::this_thread::sleep_for(pause);
                served = connection.send("GET /terms HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") &&
                         connection.receive_until("</html>", 1, 10).starts_with("HTTP/1.1 200");
            });
            run_answered += served;
            if (served)
                seconds.push_back(page);
        }
        answered.push_back(run_answered);
    }
    state.counters["runs_all_answered"] =
        double(std::count(answered.begin(), answered.end(), 10.0));
    state.counters["runs"] = double(answered.size());
    state.counters["fewest_answered"] = *std::min_element(answered.begin(), answered.end());
    if (!seconds.empty())
        report(state, "page", seconds, "_s");
}

// Connections from as many addresses that send nothing, held open while a sign-in is timed.
void sign_in_beside_unfinished_handshakes_vs_alone(benchmark::State& state) {
    allow_many_sockets();
    const RunningStandin standin;
    if (standin.port() <= 0)
        return state.SkipWithError("the stand-in did not start");
    std::vector<double> alone;
    std::vector<double> beside;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i)
            alone.push_back(sign_in_seconds_from(standin, new_address()));
        std::vector<std::unique_ptr<RawTls>> unfinished;
        for (int i = 0; i < state.range(0); ++i)
            unfinished.push_back(std::make_unique<RawTls>(
                standin.port(),
                "127.7." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250), false));
        for (int i = 0; i < 16; ++i)
            beside.push_back(sign_in_seconds_from(standin, new_address()));
    }
    count_answered(state, "alone", alone);
    count_answered(state, "beside", beside);
    state.counters["goal_ms"] = 1000;
}

// A page from 127.0.0.1 on a new connection: its seconds, or -1 when it was not answered.
double local_page_seconds(const RunningStandin& standin) {
    bool served = false;
    const double seconds = seconds_of([&] {
        const auto answer = client_from(standin.port(), "127.0.0.1")->Get("/terms");
        served = answer && answer->status == 200;
    });
    return served ? seconds : -1;
}

// What each flooding connection sends, after the start of a request where it has one, without
// end.
enum class Flood { header_lines, request_line, chunk_size_line };

std::string flood_start(Flood flood) {
    switch (flood) {
    case Flood::header_lines:
        return "GET /terms HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    case Flood::request_line:
        return "GET /";
    case Flood::chunk_size_line:
        return "POST /api/gemini-proxy HTTP/1.1\r\nHost: 127.0.0.1\r\n"
               "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    }
    return {};
}

std::string flood_piece(Flood flood) {
    const std::string unit = flood == Flood::header_lines   ? "X-Flood: aaaa\r\n"
                             : flood == Flood::request_line ? "aaaaaaaaaa"
                                                            : "0000000000";
    std::string piece;
    while (piece.size() < 16384)
        piece += unit;
    return piece;
}

// The address of the i-th flooding address: 250 in each block of 127.8.0.0/16.
std::string flood_address(std::size_t i) {
    return "127.8." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250);
}

// The stand-in's cores in the flood's first two seconds, sign-ins while it goes on for four more;
// then the stand-in's peak memory and its memory once it has been quiet for a second, beside its
// memory before.
void memory_and_sign_ins_during_a_header_flood(benchmark::State& state) {
    std::signal(SIGPIPE, SIG_IGN);
    const auto flood = Flood(state.range(0));
    const auto connections = std::size_t(state.range(1));
    const std::size_t addresses = std::min<std::size_t>(connections, std::size_t(state.range(2)));
    std::vector<double> alone;
    std::vector<double> flooded;
    std::vector<double> pages;
    for (auto _ : state) {
        RunningStandin standin;
        if (standin.port() <= 0)
            return state.SkipWithError("the stand-in did not start");
        for (int i = 0; i < 5; ++i)
            alone.push_back(sign_in_seconds_from(standin, new_address()));
        state.counters["idle_mb"] = memory_mb(standin, "VmRSS:");
        const std::string start = flood_start(flood);
        const std::string piece = flood_piece(flood);
        {
            const HostileClients flooding(
                connections,
                [&](std::size_t i) {
                    auto connection = std::make_unique<RawTls>(standin.port(),
                                                               flood_address(i % addresses), true);
                    connection->send(start);
                    return connection;
                },
                [&](RawTls& connection) { return connection.send(piece); });
            // The flood's own cost, before a sign-in adds its password hashing to it.
            const long long ticks_before = processor_ticks(standin.process());
            std::this_thread::sleep_for(std::chrono::seconds(2));
            state.counters["cores"] = double(processor_ticks(standin.process()) - ticks_before) /
                                      double(::sysconf(_SC_CLK_TCK)) / 2;
            const QDeadlineTimer flood_time(4000);
            while (!flood_time.hasExpired()) {
                flooded.push_back(sign_in_seconds_from(standin, new_address()));
                pages.push_back(local_page_seconds(standin));
            }
        }
        state.counters["peak_mb"] = memory_mb(standin, "VmHWM:");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["after_quiet_mb"] = memory_mb(standin, "VmRSS:");
    }
    count_answered(state, "alone", alone);
    count_answered(state, "flooded", flooded);
    count_answered(state, "page", pages);
    state.counters["goal_above_idle_mb"] = 20;
}

// While 100 threads send wrong passwords, 300 clients trickle their requests in and 300
// connections leave their handshake undone.
void stop_of_a_busy_standin(benchmark::State& state) {
    std::signal(SIGPIPE, SIG_IGN);
    allow_many_sockets();
    std::vector<double> stops;
    for (auto _ : state) {
        RunningStandin standin;
        if (standin.port() <= 0)
            return state.SkipWithError("the stand-in did not start");
        std::atomic<bool> stop = false;
        std::atomic<int> open = 0;
        std::atomic<int> ended = 0;
        std::vector<std::thread> busy;
        for (int i = 0; i < 300; ++i)
            busy.emplace_back(
                [&, i] { trickle(standin.port(), slow_client_address(i), stop, open, ended); });
        const std::string address = new_address();
        for (int i = 0; i < 100; ++i)
            busy.emplace_back([&] {
                const auto client = client_from(standin.port(), address);
                while (!stop)
                    client->Post("/api/login", sign_in_body("demo@quorvane.test", "Wrong1!pw"),
                                 "application/json");
            });
        std::vector<std::unique_ptr<RawTls>> unfinished;
        for (int i = 0; i < 300; ++i)
            unfinished.push_back(std::make_unique<RawTls>(
                standin.port(), "127.9.1." + std::to_string(1 + i % 250), false));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        stops.push_back(seconds_of([&] {
            ::kill(pid_t(standin.process().processId()), SIGTERM);
            standin.process().waitForFinished(60000);
        }));
        stop = true;
        for (std::thread& thread : busy)
            thread.join();
    }
    state.counters["stop_ms"] = 1000 * median(stops);
    state.counters["goal_ms"] = 2000;
}

// 48 connections, each from an address of its own, send a chunked body of size lines just within
// their bound, each with a byte of data, as fast as the stand-in takes them, until it closes the
// connection or ten seconds pass: the stand-in's processor time meanwhile, the time the flood
// lasted, and the cores it kept busy (the one over the other).
void processor_time_of_a_flood_of_chunk_size_lines_within_their_bound(benchmark::State& state) {
    std::signal(SIGPIPE, SIG_IGN);
    std::string lines;
    while (lines.size() < 256 * 1024)
        lines += std::string(16 * 1024 - 8, '0') + "1\r\na\r\n";
    const std::string start = flood_start(Flood::chunk_size_line);
    std::vector<double> processor_seconds;
    std::vector<double> flood_seconds;
    for (auto _ : state) {
        RunningStandin standin;
        if (standin.port() <= 0)
            return state.SkipWithError("the stand-in did not start");
        const long long ticks_before = processor_ticks(standin.process());
        std::vector<std::thread> flood;
        flood_seconds.push_back(seconds_of([&] {
            for (int i = 0; i < 48; ++i)
                flood.emplace_back([&, i] {
                    RawTls connection(standin.port(), "127.8.2." + std::to_string(1 + i), true);
                    const QDeadlineTimer flood_time(10000);
                    connection.send(start);
                    while (!flood_time.hasExpired() && connection.send(lines))
                        ;
                });
            for (std::thread& thread : flood)
                thread.join();
        }));
        processor_seconds.push_back(double(processor_ticks(standin.process()) - ticks_before) /
                                    double(::sysconf(_SC_CLK_TCK)));
    }
    report(state, "processor", processor_seconds, "_s");
    report(state, "flood", flood_seconds, "_s");
    state.counters["cores"] = median(processor_seconds) / median(flood_seconds);
    state.counters["goal_cores"] = 1;
}

// What each connection of a flood from other loopback addresses does, over and over.
enum class AddressFlood { silent, handshakes, trickle };

// The flood's connections: 1,000 that connect and stay silent, 64 that finish a handshake and
// close at once (thousands of handshakes a second), or 300 that send a header byte a second;
// each made again when it ends.
std::unique_ptr<HostileClients> address_flood(AddressFlood flood, int port) {
    const auto from = [](std::size_t i) {
        return "127.0." + std::to_string(i / 253 % 200) + "." + std::to_string(2 + i % 253);
    };
    switch (flood) {
    case AddressFlood::silent:
        return std::make_unique<HostileClients>(
            1000, [&](std::size_t i) { return std::make_unique<RawTls>(port, from(i), false); },
            [](RawTls& connection) { return !connection.closed_within(100); });
    case AddressFlood::handshakes:
        return std::make_unique<HostileClients>(
            64, [&](std::size_t i) { return std::make_unique<RawTls>(port, from(i), true); },
            [](RawTls&) { return false; });
    case AddressFlood::trickle:
        return std::make_unique<HostileClients>(
            300,
            [&](std::size_t i) {
                auto connection = std::make_unique<RawTls>(port, from(i), true);
                connection->send("POST /api/gemini-proxy HTTP/1.1\r\nX-Slow: ");
                return connection;
            },
            [](RawTls& connection) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                return connection.send("x");
            });
    }
    return nullptr;
}

// A flood of five seconds from 127.0.0.2 to 127.0.200.254 while pages from 127.0.0.1 are timed
// (goal: each within 1 s); the stand-in's cores meanwhile (goal: one at most), its peak memory
// above idle (goal: 20 MB), the time to its first page once the flood ends (goal: 1 s) and its
// stop right after (goal: 2 s).
void flood_from_other_addresses(benchmark::State& state) {
    std::signal(SIGPIPE, SIG_IGN);
    allow_many_sockets();
    const auto flood = AddressFlood(state.range(0));
    std::vector<double> alone;
    std::vector<double> flooded;
    std::vector<double> cores;
    std::vector<double> above_idle;
    std::vector<double> recoveries;
    std::vector<double> stops;
    for (auto _ : state) {
        RunningStandin standin;
        if (standin.port() <= 0)
            return state.SkipWithError("the stand-in did not start");
        for (int i = 0; i < 5; ++i)
            alone.push_back(local_page_seconds(standin));
        const double idle_mb = memory_mb(standin, "VmRSS:");
        const long long ticks_before = processor_ticks(standin.process());
        QElapsedTimer flood_time;
        flood_time.start();
        {
            const auto flooding = address_flood(flood, standin.port());
            while (flood_time.elapsed() < 5000)
                flooded.push_back(local_page_seconds(standin));
        }
        cores.push_back(double(processor_ticks(standin.process()) - ticks_before) /
                        double(::sysconf(_SC_CLK_TCK)) / (double(flood_time.elapsed()) / 1000));
        above_idle.push_back(memory_mb(standin, "VmHWM:") - idle_mb);
        recoveries.push_back(seconds_of([&] {
            while (local_page_seconds(standin) < 0)
                ;
        }));
        stops.push_back(seconds_of([&] {
            ::kill(pid_t(standin.process().processId()), SIGTERM);
            standin.process().waitForFinished(60000);
        }));
    }
    count_answered(state, "alone", alone);
    count_answered(state, "flooded", flooded);
    state.counters["cores"] = median(cores);
    state.counters["peak_above_idle_mb"] = median(above_idle);
    state.counters["recovery_ms"] = 1000 * median(recoveries);
    state.counters["stop_ms"] = 1000 * median(stops);
}

// Three page requests in one write on one connection: the answers that come, and their time.
void three_requests_sent_at_once(benchmark::State& state) {
    const RunningStandin standin;
    if (standin.port() <= 0)
        return state.SkipWithError("the stand-in did not start");
    std::vector<double> seconds;
    std::vector<double> answers;
    for (auto _ : state) {
        RawTls connection(standin.port(), "127.0.0.1", true);
        std::string pages;
        for (const char* page : {"/terms", "/privacy", "/contact"})
            pages += std::string("GET ") + page + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        std::string received;
        seconds.push_back(seconds_of([&] {
            connection.send(pages);
            received = connection.receive_until("</html>", 3, 10);
        }));
        answers.push_back(double(QByteArray::fromStdString(received).count("HTTP/1.1 200")));
    }
    state.counters["answers"] = median(answers);
    state.counters["ms"] = 1000 * median(seconds);
    state.counters["goal_answers"] = 3;
}

} // namespace

BENCHMARK(real_prompts_beside_the_floor)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(999000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(correct_sign_in_during_a_flood_vs_alone)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(correct_sign_in_during_a_sign_up_flood_vs_alone)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(unknown_vs_known_address_sign_in)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(refused_vs_failed_sign_in)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(mail_with_0_vs_5000_mails_in_the_outbox)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(request_while_300_clients_trickle_vs_alone)->Iterations(2)->Unit(benchmark::kSecond);
BENCHMARK(request_during_a_keep_alive_hog_vs_alone)
    ->Arg(256)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(memory_under_parallel_6_mb_prompts_vs_one)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(stop_of_an_idle_standin)->Iterations(5)->Unit(benchmark::kSecond);
BENCHMARK(sign_ins_beside_32_silent_local_connections_vs_alone)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
// Milliseconds from each page's handshake to its request.
BENCHMARK(pages_beside_40_reconnecting_silent_local_connections)
    ->Arg(0)
    ->Arg(500)
    ->Iterations(20)
    ->Unit(benchmark::kSecond);
BENCHMARK(sign_in_beside_unfinished_handshakes_vs_alone)
    ->Arg(1000)
    ->Arg(2500)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
// Flood kind, connections, addresses.
BENCHMARK(memory_and_sign_ins_during_a_header_flood)
    ->Args({int(Flood::header_lines), 32, 1})
    ->Args({int(Flood::request_line), 32, 1})
    ->Args({int(Flood::header_lines), 512, 512})
    ->Args({int(Flood::chunk_size_line), 16, 16})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(processor_time_of_a_flood_of_chunk_size_lines_within_their_bound)
    ->Iterations(5)
    ->Unit(benchmark::kSecond);
BENCHMARK(stop_of_a_busy_standin)->Iterations(3)->Unit(benchmark::kSecond);
// Flood kind.
BENCHMARK(flood_from_other_addresses)
    ->Arg(int(AddressFlood::silent))
    ->Arg(int(AddressFlood::handshakes))
    ->Arg(int(AddressFlood::trickle))
    ->Iterations(2)
    ->Unit(benchmark::kSecond);
BENCHMARK(three_requests_sent_at_once)->Iterations(5)->Unit(benchmark::kSecond);
