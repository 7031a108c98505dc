// The https request program: makes one request with Qt Network in a process of its own (see
// HttpsExchange.h for how it is run and what it writes). Qt reads an answer's headers into
// memory without bound; here that memory is this process's, which ends once it has grown past
// its bound, and the program that runs it stays as it was.

#include "ChildLimits.h"
#include "HttpsExchange.h"
#include "HttpsRequest.h"
#include "ReplyRelay.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>
#include <optional>

#include <unistd.h>

namespace {

std::optional<HttpsRequest> read_request() {
    QFile input;
    if (!input.open(STDIN_FILENO, QIODevice::ReadOnly))
        return std::nullopt;
    return HttpsRequest::from_bytes(input.readAll());
}

int make_request(const HttpsRequest& request, const QString& extra_ca_file) {
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(request.send(manager, extra_ca_file));
    ReplyRelay relay(request, *reply, STDOUT_FILENO);
    return relay.relay_until_finished() ? 0 : HttpsExchange::write_failed_status;
}

int run(int argc, char** argv) {
    if (argc != 2)
        return HttpsExchange::usage_status;
    if (!HttpsExchange::child_limits.hold().isEmpty())
        return HttpsExchange::limits_failed_status;
    const QString extra_ca_file = QFile::decodeName(argv[1]);
    QCoreApplication application(argc, argv);
    const std::optional<HttpsRequest> request = read_request();
    if (!request)
        return HttpsExchange::usage_status;
    if (!ChildLimits::end_on_growth(HttpsExchange::max_growth_bytes,
                                    HttpsExchange::out_of_memory_status))
        return HttpsExchange::limits_failed_status;
    return make_request(*request, extra_ca_file);
}

} // namespace

#if defined(QUORVANE_ADDRESS_SANITIZER)
// Freed memory is held back to catch its later use: so little of it here that the resident
// memory, which bounds this process, is that of its live data.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=4";
}
#endif

int main(int argc, char** argv) {
    // The outcome is written unbuffered: nothing is left for the libraries' teardown to do.
    _exit(run(argc, argv));
}
