#include "StandinServer.h"

#include "BodyInflater.h"
#include "ConnectionDeadlines.h"
#include "JsonRequest.h"
#include "LessonTextLimit.h"

#include <gnutls/gnutls.h>
#include <microhttpd.h>
#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QFile>
#include <QRunnable>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using Json = nlohmann::ordered_json;

// The fields of a request's head, each header counted with its separators.
struct RequestHead {
    std::size_t bytes = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::size_t trailers = 0;

    std::size_t count(const char* name) const {
        return std::size_t(
            std::count_if(headers.begin(), headers.end(), [name](const auto& header) {
                return ::strcasecmp(header.first.c_str(), name) == 0;
            }));
    }
    std::optional<std::string> value(const char* name) const {
        for (const auto& [key, value] : headers)
            if (::strcasecmp(key.c_str(), name) == 0)
                return value;
        return std::nullopt;
    }
};

namespace {

const std::size_t one_mib = 1024 * 1024;
// Room for every prompt the program sends: a lesson at its bound, each character JSON-escaped
// at worst to six bytes ("\u0001"; a UTF-8 character takes at most four bytes, and one beyond
// the Basic Multilingual Plane counts as two), and the prompt's own text around it.
const std::size_t largest_body = 7 * one_mib;
static_assert(largest_body >= 6 * std::size_t(LessonTextLimit::max_characters) + one_mib);
// A body a little above the limit is read and dropped, so the client gets its 413 instead of a
// reset connection; beyond this the connection is simply closed.
const std::size_t largest_dropped_body = 2 * largest_body;
// The program opens a handful of connections at once; an address beyond this is one client
// trying to hold more than its share. Every other loopback address at this bound together stays
// within the bound of all connections, where the process may open as many files as it is let.
const unsigned most_connections_per_address = 256;
// A request's line and headers together: the program's take a few hundred bytes.
const std::size_t most_head_bytes = 16 * 1024;
// What the server library may take for each connection: a head at its bound and room to read.
const std::size_t connection_memory = 4 * most_head_bytes;
// Request bodies held at once: four prompts at the largest body. Answering a prompt takes a few
// times its size again, which keeps the server's peak within a few hundred MB under any load.
const std::size_t most_held_bytes = 4 * largest_body;
// Routes' work at once; a sign-in waits in the hashing gate on its thread.
const int most_workers = 256;
// How long answers being made or written may still take once the server stops.
constexpr std::chrono::seconds last_answers_time{1};

const std::string too_large_text =
    "The request body is larger than " + std::to_string(largest_body / one_mib) + " MiB";

std::string timestamp() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

void reply(StandinServer::Response& response, int status, const Json& generated,
           const Json& error) {
    const Json body = {{"success", error.is_null()},
                       {"response", generated},
                       {"timestamp", timestamp()},
                       {"error", error}};
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void refuse(StandinServer::Response& response, int status, const std::string& error) {
    reply(response, status, nullptr, error);
}

// The rest of a refused request is not read, so the connection cannot carry another one: it is
// closed after the reply, and nothing read after it is served.
StandinServer::Response refusal(int status, const std::string& error) {
    StandinServer::Response response;
    refuse(response, status, error);
    response.set_header("Connection", "close");
    return response;
}

StandinServer::Response busy_refusal() {
    StandinServer::Response response =
        refusal(503, "The server is busy with other large requests; please try again shortly");
    response.set_header("Retry-After", "1");
    return response;
}

// Connections held at once: as many as the process may open files, less room for its own.
unsigned most_open_connections() {
    rlimit files{};
    const rlim_t open_files = ::getrlimit(RLIMIT_NOFILE, &files) == 0 ? files.rlim_cur : 1024;
    return unsigned(std::clamp<rlim_t>(open_files, 1024, 65536) - 512);
}

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

bool all_digits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool same_name(const std::string& one, const char* other) {
    return ::strcasecmp(one.c_str(), other) == 0;
}

std::string read_file(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // A certificate chain or a key takes a few kilobytes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        throw std::runtime_error("The file " + path + " cannot be read");
    return file.readAll().toStdString();
}

MHD_Result add_header(void* head, MHD_ValueKind, const char* key, const char* value) {
    auto& fields = *static_cast<RequestHead*>(head);
    fields.headers.emplace_back(key, value ? value : "");
    fields.bytes += fields.headers.back().first.size() + fields.headers.back().second.size() + 4;
    return MHD_YES;
}

MHD_Result count_trailer(void* head, MHD_ValueKind, const char*, const char*) {
    ++static_cast<RequestHead*>(head)->trailers;
    return MHD_YES;
}

MHD_Result add_param(void* request, MHD_ValueKind, const char* key, const char* value) {
    static_cast<StandinServer::Request*>(request)->params.emplace(key, value ? value : "");
    return MHD_YES;
}

MHD_Result add_form_field(void* request, MHD_ValueKind, const char* key, const char*, const char*,
                          const char*, const char* data, std::uint64_t, std::size_t size) {
    static_cast<StandinServer::Request*>(request)->params[key].append(data, size);
    return MHD_YES;
}

// Why a request's head, the body aside, is refused at once; none when it is not.
std::optional<StandinServer::Response> refusal_of_head(const RequestHead& head, bool takes_any_body,
                                                       const std::string& method) {
    if (head.bytes > most_head_bytes)
        return refusal(431, "The request line and headers are larger than " +
                                std::to_string(most_head_bytes / 1024) + " KiB");
    const auto length = head.value("Content-Length");
    const bool chunked = head.count("Transfer-Encoding") > 0;
    if (length && chunked)
        return refusal(400, "The request has both a Content-Length and chunks");
    if (length && (head.count("Content-Length") > 1 || !all_digits(*length)))
        return refusal(400, "The request has an unusable Content-Length");
    if (length && (length->size() > 9 || std::stoul(*length) > largest_dropped_body))
        return refusal(413, too_large_text);
    // Without a length or chunks, a body would end only with the connection.
    if (!length && !chunked && (method == "POST" || method == "PUT" || method == "PATCH"))
        return refusal(411, "The request body needs a Content-Length");
    if (takes_any_body)
        return std::nullopt;
    // Other routes read their body whole, as sent.
    if (chunked)
        return refusal(411, "This path takes only bodies with a Content-Length");
    if (head.count("Content-Encoding") > 0)
        return refusal(415, "This path takes only uncompressed bodies");
    return std::nullopt;
}

std::optional<StandinServer::Response> refusal_of_encoding(const RequestHead& head) {
    const auto encoding = head.value("Content-Encoding");
    if (head.count("Content-Encoding") > 1 ||
        (encoding && !same_name(*encoding, "gzip") && !same_name(*encoding, "deflate")))
        return refusal(415, "The body's encoding is not gzip or deflate");
    return std::nullopt;
}

std::string remote_address(MHD_Connection* connection) {
    const MHD_ConnectionInfo* const info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* const address = info->client_addr;
    const void* const bytes =
        address->sa_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    return ::inet_ntop(address->sa_family, bytes, text, sizeof(text)) ? text : std::string();
}

int socket_of(MHD_Connection* connection) {
    const MHD_ConnectionInfo* const info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    return info ? info->connect_fd : -1;
}

// A client often writes its first request on its own right after its last handshake message;
// with Nagle's algorithm on (Qt's network access leaves it on), the request waits for that
// message's acknowledgement, which the system holds back up to 40 ms in the hope of sending it
// with data. Once that message is read, its acknowledgement goes at once.
int acknowledge_at_once(gnutls_session_t session, unsigned int, unsigned int, unsigned int incoming,
                        const gnutls_datum_t*) {
    const int at_once = 1;
    if (incoming)
        ::setsockopt(gnutls_transport_get_int(session), IPPROTO_TCP, TCP_QUICKACK, &at_once,
                     sizeof(at_once));
    return 0;
}

// Only where the session reads the connection's own socket.
void acknowledge_handshake_at_once(MHD_Connection* connection) {
    const auto session = static_cast<gnutls_session_t>(
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_GNUTLS_SESSION)->tls_session);
    if (gnutls_transport_get_int(session) == socket_of(connection))
        gnutls_handshake_set_hook_function(session, GNUTLS_HANDSHAKE_FINISHED, GNUTLS_HOOK_POST,
                                           &acknowledge_at_once);
}

void free_body(void* body) {
    delete static_cast<std::string*>(body);
}

// The library's response for an answer; it owns the body from then on.
MHD_Response* library_response(StandinServer::Response& answer) {
    auto* const body = new std::string(std::move(answer.body));
    MHD_Response* const response = MHD_create_response_from_buffer_with_free_callback_cls(
        body->size(), body->data(), free_body, body);
    if (!response) {
        delete body;
        return nullptr;
    }
    for (const auto& [name, value] : answer.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    return response;
}

} // namespace

struct StandinServer::Exchange {
    // None for an unknown path, answered with 404 once its body is read.
    const Route* route = nullptr;
    Request request;
    RequestHead head;
    std::optional<Response> answer;
    std::unique_ptr<BodyInflater> inflater;
    // Bytes of the body as sent, and of room taken among the bodies held at once.
    std::size_t received = 0;
    std::size_t taken = 0;
    bool dispatched = false;
};

struct StandinServer::Callbacks {
    static MHD_Result answered(StandinServer& self, MHD_Connection* connection,
                               Exchange& exchange) {
        return self.answer(connection, exchange) ? MHD_YES : MHD_NO;
    }

    static MHD_Result on_request(void* server, MHD_Connection* connection, const char* url,
                                 const char* method, const char*, const char* upload,
                                 std::size_t* upload_size, void** context) {
        auto& self = *static_cast<StandinServer*>(server);
        auto* exchange = static_cast<Exchange*>(*context);
        try {
            if (!exchange) {
                if (self.stopping_)
                    return MHD_NO;
                exchange = self.begin(connection, url, method).release();
                *context = exchange;
                // The body, if any, comes in the next calls.
                return exchange->answer ? answered(self, connection, *exchange) : MHD_YES;
            }
            // Called again once resumed, with the route's answer.
            if (exchange->dispatched)
                return exchange->answer && self.answer(connection, *exchange) ? MHD_YES : MHD_NO;
            if (*upload_size > 0 && !exchange->answer) {
                self.take_body(*exchange, upload, *upload_size);
                *upload_size = 0;
                return exchange->answer ? answered(self, connection, *exchange) : MHD_YES;
            }
            *upload_size = 0;
            if (!exchange->answer)
                self.dispatch(connection, *exchange);
            return exchange->dispatched ? MHD_YES : answered(self, connection, *exchange);
        } catch (const std::exception&) {
            // Out of memory, or the pool refusing work: the connection ends.
            return MHD_NO;
        }
    }

    static void on_completed(void* server, MHD_Connection* connection, void** context,
                             MHD_RequestTerminationCode termination) {
        auto& self = *static_cast<StandinServer*>(server);
        const std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(*context));
        *context = nullptr;
        if (!exchange)
            return;
        self.give_back(*exchange);
        // A connection that ends is forgotten once closed.
        if (termination == MHD_REQUEST_TERMINATED_COMPLETED_OK)
            self.deadlines_->request_awaited(connection, socket_of(connection));
        if (!exchange->dispatched)
            return;
        {
            const std::lock_guard lock(self.mutex_);
            --self.answering_;
        }
        self.changed_.notify_all();
    }

    static void on_connection(void* server, MHD_Connection* connection, void**,
                              MHD_ConnectionNotificationCode change) {
        auto& self = *static_cast<StandinServer*>(server);
        if (change == MHD_CONNECTION_NOTIFY_STARTED) {
            acknowledge_handshake_at_once(connection);
            self.deadlines_->request_awaited(connection, socket_of(connection));
        } else
            self.deadlines_->closed(connection);
    }
};

bool StandinServer::Request::has_param(const std::string& name) const {
    return params.contains(name);
}

std::string StandinServer::Request::get_param_value(const std::string& name) const {
    const auto found = params.find(name);
    return found == params.end() ? std::string() : found->second;
}

void StandinServer::Response::set_content(std::string content, const std::string& content_type) {
    body = std::move(content);
    set_header("Content-Type", content_type);
}

void StandinServer::Response::set_header(const std::string& name, const std::string& value) {
    headers.emplace_back(name, value);
}

std::string StandinServer::Response::get_header_value(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (same_name(key, name.c_str()))
            return value;
    return {};
}

StandinServer::StandinServer(const std::string& certificate_file, const std::string& key_file,
                             std::chrono::milliseconds client_wait,
                             std::chrono::milliseconds request_limit)
    : certificate_(read_file(certificate_file))
    , key_(read_file(key_file))
    , client_wait_(client_wait)
    , deadlines_(std::make_unique<ConnectionDeadlines>(request_limit)) {
    workers_.setMaxThreadCount(most_workers);
    routes_[{"POST", "/api/gemini-proxy"}] = {
        [this](const Request& request, Response& response) { answer_proxy(request, response); },
        true};
}

StandinServer::~StandinServer() {
    workers_.waitForDone();
    if (daemon_)
        MHD_stop_daemon(daemon_);
}

int StandinServer::bind(const std::string& host, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    const std::string where = host + ":" + std::to_string(port);
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        throw std::runtime_error("Cannot listen on " + where);
    // Without SO_REUSEPORT: the port is this server's alone. SO_REUSEADDR lets it bind beside
    // the closed connections of a server that ran there before, never beside a listening one.
    listening_socket_ =
        FileDescriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int reuse_address = 1;
    if (!listening_socket_.valid() ||
        ::setsockopt(listening_socket_.get(), SOL_SOCKET, SO_REUSEADDR, &reuse_address,
                     sizeof(reuse_address)) != 0 ||
        ::bind(listening_socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) !=
            0) {
        if (errno == EADDRINUSE)
            throw std::runtime_error("The port " + std::to_string(port) + " on " + host +
                                     " is in use by another program");
        throw std::runtime_error("Cannot listen on " + where + ": " + std::strerror(errno));
    }
    // As long a queue of new connections as the system allows, for bursts of clients.
    socklen_t size = sizeof(address);
    if (::listen(listening_socket_.get(), SOMAXCONN) != 0 ||
        ::getsockname(listening_socket_.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("Cannot listen on " + where + ": " + std::strerror(errno));
    return ntohs(address.sin_port);
}

bool StandinServer::listen() {
    const auto seconds = unsigned(std::chrono::ceil<std::chrono::seconds>(client_wait_).count());
    // Its poll loop, not its epoll loop: given as many events in one wait as it takes at once
    // (128), the epoll loop waits again before serving them, until some later event or the next
    // time-out, so that connections ready together were left waiting, then cut as idle.
    daemon_ = MHD_start_daemon(
        MHD_USE_POLL_INTERNAL_THREAD | MHD_USE_TLS | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr,
        &Callbacks::on_request, this, MHD_OPTION_LISTEN_SOCKET, listening_socket_.get(),
        MHD_OPTION_HTTPS_MEM_CERT, certificate_.c_str(), MHD_OPTION_HTTPS_MEM_KEY, key_.c_str(),
        MHD_OPTION_HTTPS_PRIORITIES, "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2",
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, connection_memory, MHD_OPTION_CONNECTION_TIMEOUT,
        seconds, MHD_OPTION_CONNECTION_LIMIT, most_open_connections(),
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, most_connections_per_address,
        MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::on_completed, this, MHD_OPTION_NOTIFY_CONNECTION,
        &Callbacks::on_connection, this, MHD_OPTION_END);
    if (!daemon_)
        return false;
    // The library closes it from now on, unless a stop takes it back first.
    listening_socket_.release();
    running_ = true;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stop_asked_; });
    const auto last_answers_end = std::chrono::steady_clock::now() + last_answers_time;
    changed_.wait_until(lock, last_answers_end, [this] { return answering_ == 0; });
    answering_after_listen_ = answering_ > 0;
    running_ = false;
    return true;
}

bool StandinServer::answering_after_listen() const {
    return answering_after_listen_;
}

bool StandinServer::is_running() const {
    return running_;
}

void StandinServer::stop() {
    if (!running_)
        return;
    stopping_ = true;
    // New connections are refused from now on.
    // Taken back from the library, and closed here.
    const FileDescriptor listening(MHD_quiesce_daemon(daemon_));
    for (const auto& stopping : when_stopping_)
        stopping();
    {
        const std::lock_guard lock(mutex_);
        stop_asked_ = true;
    }
    changed_.notify_all();
}

void StandinServer::when_stopping(std::function<void()> stopping) {
    when_stopping_.push_back(std::move(stopping));
}

void StandinServer::get(const std::string& path, Handler handler) {
    routes_[{"GET", path}] = {std::move(handler), false};
}

void StandinServer::post(const std::string& path, Handler handler) {
    routes_[{"POST", path}] = {std::move(handler), false};
}

const StandinServer::Route* StandinServer::route_of(const std::string& method,
                                                    const std::string& path) const {
    const auto found = routes_.find({method, path});
    return found == routes_.end() ? nullptr : &found->second;
}

std::unique_ptr<StandinServer::Exchange> StandinServer::begin(MHD_Connection* connection,
                                                              const char* url, const char* method) {
    auto exchange = std::make_unique<Exchange>();
    exchange->request.method = method;
    exchange->request.path = url;
    exchange->request.remote_addr = remote_address(connection);
    exchange->route = route_of(exchange->request.method, exchange->request.path);
    RequestHead& head = exchange->head;
    head.bytes = exchange->request.method.size() + exchange->request.path.size() + 12;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, add_header, &head);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, add_param, &exchange->request);
    for (const auto& [name, value] : exchange->request.params)
        head.bytes += name.size() + value.size() + 2;
    const bool any_body = exchange->route && exchange->route->any_body;
    exchange->answer = refusal_of_head(head, any_body, exchange->request.method);
    if (!exchange->answer && any_body)
        exchange->answer = refusal_of_encoding(head);
    if (exchange->answer)
        return exchange;
    const auto length = head.value("Content-Length");
    if (!take_bytes(*exchange, length ? std::stoul(*length) : 0))
        exchange->answer = busy_refusal();
    else if (head.value("Content-Encoding"))
        exchange->inflater = std::make_unique<BodyInflater>(largest_body);
    else
        exchange->request.body.reserve(std::min(exchange->taken, largest_body));
    return exchange;
}

void StandinServer::take_body(Exchange& exchange, const char* upload, std::size_t size) {
    exchange.received += size;
    if (exchange.received > largest_dropped_body) {
        exchange.answer = refusal(413, too_large_text);
        return;
    }
    // Beyond the bound, or on no route, the rest is read and dropped, and the answer waits for
    // the body's end.
    if (!exchange.route || exchange.received > largest_body)
        return;
    std::string& body = exchange.request.body;
    if (!exchange.inflater)
        body.append(upload, size);
    else if (exchange.inflater->state() == BodyInflater::State::going)
        exchange.inflater->add(upload, size, body);
    // Chunked and compressed bodies take their room as they come.
    if (body.size() > exchange.taken && !take_bytes(exchange, body.size() - exchange.taken))
        exchange.answer = busy_refusal();
}

void StandinServer::dispatch(MHD_Connection* connection, Exchange& exchange) {
    MHD_get_connection_values(connection, MHD_FOOTER_KIND, count_trailer, &exchange.head);
    if (exchange.received > largest_body)
        exchange.answer = refusal(413, too_large_text);
    else if (exchange.head.trailers > 0)
        exchange.answer = refusal(400, "The request has trailers after its body");
    else if (exchange.inflater && exchange.inflater->state() == BodyInflater::State::too_large)
        exchange.answer = refusal(413, too_large_text);
    else if (exchange.inflater && exchange.inflater->state() != BodyInflater::State::ended)
        exchange.answer = refusal(400, "The request body cannot be read");
    else if (!exchange.route) {
        exchange.answer.emplace();
        refuse(*exchange.answer, 404, "There is nothing at this path");
    }
    if (exchange.answer)
        return;
    if (MHD_PostProcessor* const form =
            MHD_create_post_processor(connection, 4096, add_form_field, &exchange.request)) {
        MHD_post_process(form, exchange.request.body.data(), exchange.request.body.size());
        MHD_destroy_post_processor(form);
    }
    deadlines_->request_read(connection);
    {
        const std::lock_guard lock(mutex_);
        // Work started now would outlive the wait for the last answers.
        if (stop_asked_ && !running_) {
            exchange.answer = refusal(503, "The server is stopping");
            return;
        }
        ++answering_;
    }
    exchange.dispatched = true;
    MHD_suspend_connection(connection);
    workers_.start([connection, &exchange] {
        // Without an answer, the connection is closed once resumed.
        try {
            Response response;
            try {
                exchange.route->handler(exchange.request, response);
            } catch (const std::exception& error) {
                response = Response();
                refuse(response, 500, error.what());
            }
            exchange.answer = std::move(response);
        } catch (...) {
        }
        MHD_resume_connection(connection);
    });
}

bool StandinServer::answer(MHD_Connection* connection, Exchange& exchange) {
    MHD_Response* const response = library_response(*exchange.answer);
    if (!response)
        return false;
    const bool queued =
        MHD_queue_response(connection, unsigned(exchange.answer->status), response) == MHD_YES;
    MHD_destroy_response(response);
    return queued;
}

bool StandinServer::take_bytes(Exchange& exchange, std::size_t bytes) {
    std::size_t held = held_bytes_.load();
    do {
        if (bytes > most_held_bytes - held)
            return false;
    } while (!held_bytes_.compare_exchange_weak(held, held + bytes));
    exchange.taken += bytes;
    return true;
}

void StandinServer::give_back(Exchange& exchange) {
    held_bytes_ -= exchange.taken;
    exchange.taken = 0;
}

void StandinServer::answer_proxy(const Request& request, Response& response) const {
    Json body;
    try {
        body = JsonRequest::object(request.body);
    } catch (const std::invalid_argument& error) {
        return refuse(response, 400, error.what());
    }
    const auto message = body.find("message");
    if (message == body.end() || !message->is_string())
        return refuse(response, 400, "The request needs a text member \"message\"");
    const std::string& prompt = message->get_ref<const std::string&>();
    if (blank(prompt))
        return refuse(response, 400, "The message is empty");
    reply(response, 200, writer_.answer(prompt), nullptr);
}
