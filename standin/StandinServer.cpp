#include "StandinServer.h"

#include "JsonRequest.h"
#include "LessonTextLimit.h"
#include "RequestBytes.h"
#include "TlsHttpServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QDateTime>

#include <algorithm>
#include <stdexcept>

#include <sys/resource.h>
#include <sys/socket.h>

using Json = nlohmann::ordered_json;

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
const std::size_t requests_per_connection = 10000;
// Connections served at once; more wait for a free thread.
const std::size_t most_threads = 256;
// The program opens a handful of connections at once; an address beyond this is one client
// trying to hold more than its share.
const std::size_t most_connections_per_address = 32;
// A request's line and headers together: the program's take a few hundred bytes, and the library
// takes a line of up to 8 KiB.
const std::size_t most_head_bytes = 16 * 1024;
// The lines of a chunked body together (chunk sizes with their extensions, chunk ends, trailers):
// a client's chunks of 64 KiB and more take a few hundred bytes of them for the largest body.
const std::size_t most_framing_bytes = 64 * 1024;
// Request bytes held at once: four prompts at the largest body. Answering a prompt takes a few
// times its size again, which keeps the server's peak within a few hundred MB under any load.
const std::size_t most_held_bytes = 4 * largest_body;

std::string timestamp() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

void reply(httplib::Response& response, int status, const Json& generated, const Json& error) {
    const Json body = {{"success", error.is_null()},
                       {"response", generated},
                       {"timestamp", timestamp()},
                       {"error", error}};
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void refuse(httplib::Response& response, int status, const std::string& error) {
    reply(response, status, nullptr, error);
}

const std::string too_large_text =
    "The request body is larger than " + std::to_string(largest_body / one_mib) + " MiB";

// The rest of a refused body is not read, so the connection cannot carry another request: it is
// closed after the reply, and nothing read after it is served.
void refuse_and_close(httplib::Response& response, int status, const std::string& error) {
    refuse(response, status, error);
    response.set_header("Connection", "close");
}

// Connections held at once, waiting or served: as many as the process may open files, less room
// for its own.
std::size_t most_open_connections() {
    rlimit files{};
    const rlim_t open_files = ::getrlimit(RLIMIT_NOFILE, &files) == 0 ? files.rlim_cur : 1024;
    return std::size_t(std::clamp<rlim_t>(open_files, 1024, 65536) - 512);
}

bool says_close(const httplib::Response& response) {
    return response.get_header_value("Connection") == "close";
}

void refuse_while_busy(httplib::Response& response) {
    refuse_and_close(response, 503,
                     "The server is busy with other large requests; please try again shortly");
    response.set_header("Retry-After", "1");
}

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

bool all_digits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Failures that the library answers itself (too large a body, unknown path) get the same shape.
std::string library_failure_text(int status) {
    switch (status) {
    case 404:
        return "There is nothing at this path";
    case 413:
        return too_large_text;
    default:
        return "The request cannot be served (status " + std::to_string(status) + ")";
    }
}

// Apart from an unknown path, where the request was read whole, the library stopped somewhere in
// the request's bytes: the connection cannot carry another one. A head that was cut short for a
// bound failed to parse: the client learns which bound.
void fill_library_failure(httplib::Response& response, TlsStream::HeadFault head_fault) {
    if (head_fault == TlsStream::HeadFault::no_room)
        return refuse_while_busy(response);
    if (head_fault == TlsStream::HeadFault::too_large && response.status == 400)
        return refuse_and_close(response, 431,
                                "The request line and headers are larger than " +
                                    std::to_string(most_head_bytes / 1024) + " KiB");
    if (response.status == 404)
        refuse(response, response.status, library_failure_text(response.status));
    else
        refuse_and_close(response, response.status, library_failure_text(response.status));
}

// Before any body is read: the library would take "-1" for the largest length there is. With a
// length and chunks both, or two lengths, the end of the body would be a guess.
bool refused_declared_length(const httplib::Request& request, httplib::Response& response) {
    if (!request.has_header("Content-Length"))
        return false;
    const std::string length = request.get_header_value("Content-Length");
    if (request.has_header("Transfer-Encoding"))
        refuse_and_close(response, 400, "The request has both a Content-Length and chunks");
    else if (request.get_header_value_count("Content-Length") > 1 || !all_digits(length))
        refuse_and_close(response, 400, "The request has an unusable Content-Length");
    else if (length.size() > 9 || std::stoul(length) > largest_dropped_body)
        refuse_and_close(response, 413, too_large_text);
    else
        return false;
    return true;
}

// The library reads chunked and compressed bodies without bound, so only routes that read their
// body themselves take them.
bool refused_unbounded_body(const httplib::Request& request, httplib::Response& response) {
    if (request.has_header("Transfer-Encoding"))
        refuse_and_close(response, 411, "This path takes only bodies with a Content-Length");
    else if (request.has_header("Content-Encoding"))
        refuse_and_close(response, 415, "This path takes only uncompressed bodies");
    else
        return false;
    return true;
}

// The library reads a body for these methods; without a length or chunks, until the connection
// ends, beyond every bound.
bool refused_endless_body(const httplib::Request& request, httplib::Response& response) {
    static const std::set<std::string> with_body{"POST", "PUT", "PATCH", "DELETE", "PRI"};
    if (!with_body.contains(request.method) || request.has_header("Content-Length") ||
        request.has_header("Transfer-Encoding"))
        return false;
    refuse_and_close(response, 411, "The request body needs a Content-Length");
    return true;
}

// Checked beforehand to hold at most 9 digits.
std::size_t declared_length(const httplib::Request& request) {
    return request.has_header("Content-Length")
               ? std::stoul(request.get_header_value("Content-Length"))
               : 0;
}

} // namespace

StandinServer::StandinServer(const std::string& certificate_file, const std::string& key_file,
                             std::chrono::milliseconds client_wait,
                             std::chrono::milliseconds request_limit)
    : bytes_(std::make_unique<RequestBytes>(most_held_bytes))
    , server_(std::make_unique<TlsHttpServer>(
          certificate_file, key_file,
          TlsHttpServer::Limits{client_wait, request_limit, most_threads,
                                most_connections_per_address, most_open_connections(),
                                most_head_bytes, most_framing_bytes, requests_per_connection},
          *bytes_)) {
    server_->set_socket_options([this](int socket) {
        httplib::default_socket_options(socket);
        listening_socket_ = socket;
    });
    server_->set_payload_max_length(largest_body);
    server_->set_pre_routing_handler([this](const httplib::Request& request,
                                            httplib::Response& response) {
        server_->headers_read();
        const bool refused =
            refused_declared_length(request, response) || refused_endless_body(request, response) ||
            (!bounded_paths_.contains(request.path) && refused_unbounded_body(request, response));
        if (!refused && !bytes_->take(declared_length(request)))
            refuse_while_busy(response);
        return refused || response.status == 503 ? httplib::Server::HandlerResponse::Handled
                                                 : httplib::Server::HandlerResponse::Unhandled;
    });
    serve_post("/api/gemini-proxy", [this](const std::string& body, httplib::Response& response) {
        answer_proxy(body, response);
    });
    const httplib::Server::HandlerWithResponse fill_failure = [this](const httplib::Request&,
                                                                     httplib::Response& response) {
        if (!response.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        fill_library_failure(response, server_->head_fault());
        return httplib::Server::HandlerResponse::Handled;
    };
    server_->set_error_handler(fill_failure);
    server_->set_logger([this](const httplib::Request&, const httplib::Response& response) {
        server_->answer_sent(says_close(response));
    });
}

StandinServer::~StandinServer() = default;

int StandinServer::bind(const std::string& host, int port) {
    const int bound = port == 0 ? server_->bind_to_any_port(host.c_str())
                                : (server_->bind_to_port(host.c_str(), port) ? port : -1);
    // The library listens with a queue of 5 new connections: beyond it the system drops them, and
    // their clients try again only a second or more later, as in a flood of clients that each
    // connect anew. Listening again makes the queue as long as the system allows.
    if (bound <= 0 || ::listen(listening_socket_, SOMAXCONN) != 0)
        throw std::runtime_error("Cannot listen on " + host + ":" + std::to_string(port));
    return bound;
}

bool StandinServer::listen() {
    const bool served = server_->listen_after_bind();
    answering_after_listen_ = !server_->finish();
    return served;
}

bool StandinServer::answering_after_listen() const {
    return answering_after_listen_;
}

bool StandinServer::is_running() const {
    return server_->is_running();
}

void StandinServer::stop() {
    server_->stop();
    server_->stop_connections();
    for (const auto& stopping : when_stopping_)
        stopping();
}

void StandinServer::when_stopping(std::function<void()> stopping) {
    when_stopping_.push_back(std::move(stopping));
}

void StandinServer::get(const std::string& path, Handler handler) {
    server_->Get(path, read_in_time(std::move(handler)));
}

void StandinServer::post(const std::string& path, Handler handler) {
    server_->Post(path, read_in_time(std::move(handler)));
}

StandinServer::Handler StandinServer::read_in_time(Handler handler) {
    return [this, handler = std::move(handler)](const httplib::Request& request,
                                                httplib::Response& response) {
        server_->request_read();
        handler(request, response);
    };
}

void StandinServer::serve_post(const std::string& path, BodyHandler handler) {
    // Read here rather than by the library, which limits neither chunked nor compressed bodies.
    bounded_paths_.insert(path);
    server_->Post(path, [this, handler = std::move(handler)](const httplib::Request& request,
                                                             httplib::Response& response,
                                                             const httplib::ContentReader& read) {
        std::string body;
        std::size_t received = 0;
        // Chunked and compressed bodies take their bytes as they come.
        std::size_t taken = declared_length(request);
        body.reserve(std::min(taken, largest_body));
        bool busy = false;
        const bool complete = read([&](const char* data, std::size_t length) {
            received += length;
            if (received > largest_body)
                return received <= largest_dropped_body;
            if (received > taken) {
                busy = !bytes_->take(received - taken);
                taken = received;
            }
            body.append(data, length);
            return !busy;
        });
        if (busy)
            return refuse_while_busy(response);
        if (received > largest_body || response.status == 413)
            return refuse_and_close(response, 413, too_large_text);
        if (!complete)
            return refuse_and_close(response, 400, "The request body cannot be read");
        server_->request_read();
        handler(body, response);
    });
}

void StandinServer::answer_proxy(const std::string& request_body,
                                 httplib::Response& response) const {
    Json body;
    try {
        body = JsonRequest::object(request_body);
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
