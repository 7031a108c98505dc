#pragma once

#include "AccountStore.h"
#include "AttemptLimiter.h"
#include "HashingGate.h"
#include "Outbox.h"
#include "PasswordHasher.h"
#include "StandinServer.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>
#include <semaphore>

// The stand-in for the account backend: sign-in, sign-up, password recovery and verification
// e-mails, the links those e-mails carry, and the backend's small web pages. Answers are
// AccountResponse objects with status 200 (201 for a new account); malformed requests, and texts
// beyond their bounds, get status 400. Failed sign-ins, sign-ups, password recovery and
// verification mails are limited per account and per client address (429 with a Retry-After once
// the limit is reached, before any hashing or mail), and password hashing is bounded so that it
// cannot starve other requests; sign-ups hash in at most half of its slots (503 with a
// Retry-After beyond), so that a flood of them from many addresses holds up no sign-in.
class AccountService {
public:
    struct Demo {
        QString email;
        QString password;
    };

    // Opens (or creates) data_folder/accounts.sqlite and data_folder/outbox; a new data folder
    // is readable by its owner only. New passwords are hashed with hashing_rounds; stored ones
    // are checked with their own.
    // Throws std::runtime_error when the folder can be changed by other users or holds a symbolic
    // link where the service keeps its files.
    explicit AccountService(const QString& data_folder,
                            int hashing_rounds = PasswordHasher::standard_rounds);

    // Where links in e-mails point, e.g. "https://127.0.0.1:8443".
    void set_public_address(const QString& address);
    void add_routes(StandinServer& server);
    // Creates the verified demo account with a random password when there is no account yet.
    std::optional<Demo> create_demo_account_once();

private:
    using Json = nlohmann::ordered_json;

    Json login(const Json& request, const StandinServer::Request& http,
               StandinServer::Response& response);
    Json signup(const Json& request, const StandinServer::Request& http,
                StandinServer::Response& response);
    Json forgot_password(const Json& request, const StandinServer::Request& http,
                         StandinServer::Response& response);
    Json resend_verification(const Json& request, const StandinServer::Request& http,
                             StandinServer::Response& response);
    void verify_page(const StandinServer::Request& request, StandinServer::Response& response);
    void reset_form(const StandinServer::Request& request, StandinServer::Response& response) const;
    void reset_password(const StandinServer::Request& request, StandinServer::Response& response);
    void mail_verification_link(const QString& email, const QString& token);

    AccountStore store_;
    Outbox outbox_;
    AttemptLimiter sign_ins_;
    AttemptLimiter sign_ups_;
    AttemptLimiter reset_mails_;
    AttemptLimiter verify_mails_;
    HashingGate hashing_;
    PasswordHasher hasher_;
    std::counting_semaphore<> sign_up_room_;
    QString public_address_;
};
