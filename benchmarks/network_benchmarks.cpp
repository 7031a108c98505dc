// The program's requests to a service, on both roads (the AI proxy's blocking exchange and the
// account backend's worker):
// - one small request to a local HTTPS server, made as the program makes it, beside its floor,
//   the same request made with Qt Network in this process: the cost of each request's process
//   and TLS set-up, and the ratio of the medians. The server answers at once (TCP_NODELAY, as
//   the stand-in and real servers do), so that the floor is Qt's own cost. A request of the
//   program costs ten to fifteen times its floor, most of it the start of the request program
//   (5-13 ms against 77-165 ms, minimum to median, in a Release build on a machine loaded by
//   other builds);
// - a server that answers "200" and then header lines without end, with the program's 30-second
//   time-out (no data for 30 s ends an exchange, and 90 s the whole of it): the program's peak
//   growth (goal: at most 50 MB), the largest request process's peak, the time until the request
//   ended and how it ended.

#include "BoundedReply.h"
#include "EndlessAnswerServer.h"
#include "ProcessMemory.h"
#include "SecureAPIWorker.h"
#include "Spread.h"
#include "SyncRequest.h"
#include "TestHttpsServer.h"
#include "TrustedTls.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int requests_per_figure = 21;
// The program's own time-out for a generation.
constexpr int hostile_timeout_seconds = 30;

// A request of the AI proxy's road, made in this process with Qt Network as it once was.
void request_in_this_process(const QString& url) {
    QNetworkAccessManager manager;
    QNetworkRequest request = BoundedReply::request_to(QUrl(url), 30, checked_extra_ca_file());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(manager.post(request, QByteArray(R"({"message":"Hi"})")));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    reply->readAll();
}

// The account backend's road, run to its end; the failure text, or an empty one.
QString sign_in_outcome(const QString& url, int timeout_seconds) {
    SecureAPIWorker worker(url, QStringLiteral("POST"),
                           Json{{"email", "a@b.c"}, {"password", "secret"}}, {}, timeout_seconds);
    QString failure;
    QObject::connect(
        &worker, &SecureAPIWorker::error_occurred, &worker,
        [&failure](const QString& text) { failure = text; }, Qt::DirectConnection);
    worker.start();
    worker.wait();
    return failure;
}

QString proxy_outcome(const QString& url, int timeout_seconds) {
    const Json result = send_message_sync(url, QStringLiteral("Hi"), timeout_seconds);
    return QString::fromStdString(result.value("error", std::string()));
}

double milliseconds_of(const std::function<void()>& request) {
    QElapsedTimer timer;
    timer.start();
    request();
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_request_cost(benchmark::State& state) {
    TestHttpsServer server;
    server.set_reply({200, "{}"});
    const QString url = server.url(QStringLiteral("/api/login"));
    std::vector<double> proxy, sign_in, floor;
    for (auto _ : state)
        for (int run = 0; run < requests_per_figure; ++run) {
            floor.push_back(milliseconds_of([&] { request_in_this_process(url); }));
            proxy.push_back(milliseconds_of([&] { proxy_outcome(url, 30); }));
            sign_in.push_back(milliseconds_of([&] { sign_in_outcome(url, 30); }));
        }
    report(state, "floor_in_process", floor, "_ms");
    report(state, "proxy", proxy, "_ms");
    report(state, "sign_in", sign_in, "_ms");
    const double floor_median = spread_of(floor).median;
    state.counters["proxy_to_floor_median_ratio"] = spread_of(proxy).median / floor_median;
    state.counters["sign_in_to_floor_median_ratio"] = spread_of(sign_in).median / floor_median;
}

long long largest_child_peak_kb() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// Row 0: the AI proxy's road; row 1: the sign-in's.
void BM_endless_headers(benchmark::State& state) {
    const bool sign_in = state.range(0) == 1;
    EndlessAnswerServer server(EndlessAnswerServer::status_200(),
                               EndlessAnswerServer::header_line());
    const QString url =
        server.url(sign_in ? QStringLiteral("/api/login") : QStringLiteral("/api/gemini-proxy"));
    QString outcome;
    double seconds = 0;
    long long before_kb = 0;
    for (auto _ : state) {
        process_memory::reset_peak_memory();
        before_kb = process_memory::status_kb("VmRSS");
        seconds = milliseconds_of([&] {
                      outcome = sign_in ? sign_in_outcome(url, hostile_timeout_seconds)
                                        : proxy_outcome(url, hostile_timeout_seconds);
                  }) /
                  1000;
    }
    state.counters["growth_peak_mb"] =
        double(process_memory::status_kb("VmHWM") - before_kb) / 1024;
    state.counters["goal_growth_mb"] = 50;
    state.counters["largest_child_peak_mb"] = double(largest_child_peak_kb()) / 1024;
    state.counters["ended_after_s"] = seconds;
    state.counters["timeout_s"] = hostile_timeout_seconds;
    state.counters["header_mb_sent"] = double(server.bytes_sent()) / (1 << 20);
    state.SetLabel(outcome.toStdString());
}

} // namespace

BENCHMARK(BM_request_cost)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_endless_headers)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);
