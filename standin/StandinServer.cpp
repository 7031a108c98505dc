#include "StandinServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QDateTime>

#include <stdexcept>

using Json = nlohmann::ordered_json;

namespace {

const std::size_t largest_body = 1024 * 1024;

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

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// Failures that the library answers itself (too large a body, unknown path) get the same shape.
std::string library_failure_text(int status) {
    switch (status) {
    case 404:
        return "There is nothing at this path";
    case 413:
        return "The request body is larger than 1 MiB";
    default:
        return "The request cannot be served (status " + std::to_string(status) + ")";
    }
}

} // namespace

StandinServer::StandinServer(const std::string& certificate_file, const std::string& key_file)
    : server_(std::make_unique<httplib::SSLServer>(certificate_file.c_str(), key_file.c_str())) {
    if (!server_->is_valid())
        throw std::runtime_error("The certificate " + certificate_file + " or the key " + key_file +
                                 " cannot be used");
    server_->set_payload_max_length(largest_body);
    server_->Post("/api/gemini-proxy",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      answer_proxy(request, response);
                  });
    const httplib::Server::HandlerWithResponse fill_failure = [](const httplib::Request&,
                                                                 httplib::Response& response) {
        if (!response.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        refuse(response, response.status, library_failure_text(response.status));
        return httplib::Server::HandlerResponse::Handled;
    };
    server_->set_error_handler(fill_failure);
}

StandinServer::~StandinServer() = default;

int StandinServer::bind(const std::string& host, int port) {
    const int bound = port == 0 ? server_->bind_to_any_port(host.c_str())
                                : (server_->bind_to_port(host.c_str(), port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error("Cannot listen on " + host + ":" + std::to_string(port));
    return bound;
}

bool StandinServer::listen() {
    return server_->listen_after_bind();
}

bool StandinServer::is_running() const {
    return server_->is_running();
}

void StandinServer::stop() {
    server_->stop();
}

httplib::Server& StandinServer::routes() {
    return *server_;
}

void StandinServer::answer_proxy(const httplib::Request& request,
                                 httplib::Response& response) const {
    const Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded())
        return refuse(response, 400, "The request body is not valid JSON");
    if (!body.is_object())
        return refuse(response, 400, "The request body must be a JSON object");
    const auto message = body.find("message");
    if (message == body.end() || !message->is_string())
        return refuse(response, 400, "The request needs a text member \"message\"");
    const std::string& prompt = message->get_ref<const std::string&>();
    if (blank(prompt))
        return refuse(response, 400, "The message is empty");
    reply(response, 200, writer_.answer(prompt), nullptr);
}
