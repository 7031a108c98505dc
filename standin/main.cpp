// quorvane-standin: a local stand-in for the AI text-generation proxy, served over HTTPS on
// 127.0.0.1 for development and tests.

#include "AccountService.h"
#include "PasswordHasher.h"
#include "StandinServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct Options {
    int port;
    std::string certificate;
    std::string key;
    QString data_folder;
    std::chrono::milliseconds client_wait;
    std::chrono::milliseconds request_limit;
    int hashing_rounds;
};

// A positive number; ends the program with a message otherwise.
int positive_option(const QCommandLineParser& parser, const QCommandLineOption& option,
                    const char* name) {
    bool valid = false;
    const int number = parser.value(option).toInt(&valid);
    if (!valid || number <= 0) {
        std::cerr << "quorvane-standin: the " << name << " must be a positive number\n";
        std::exit(2);
    }
    return number;
}

Options read_options(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Local stand-in for the AI text-generation proxy (HTTPS)."_s);
    parser.addHelpOption();
    const QCommandLineOption port({u"p"_s, u"port"_s}, u"Port on 127.0.0.1, 0 for any free one."_s,
                                  u"port"_s, QString::number(QUORVANE_STANDIN_PORT));
    const QCommandLineOption certificate({u"c"_s, u"certificate"_s}, u"Server certificate (PEM)."_s,
                                         u"file"_s,
                                         QStringLiteral(QUORVANE_STANDIN_CERT_DIR "/server.pem"));
    const QCommandLineOption key({u"k"_s, u"key"_s}, u"Private key of the certificate (PEM)."_s,
                                 u"file"_s,
                                 QStringLiteral(QUORVANE_STANDIN_CERT_DIR "/server.key"));
    const QCommandLineOption data_folder(
        {u"d"_s, u"data"_s}, u"Folder of the account database and the e-mail outbox."_s,
        u"folder"_s, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    const QCommandLineOption client_wait(
        u"client-wait"_s, u"Longest wait for a client's next bytes, in milliseconds."_s,
        u"milliseconds"_s, QString::number(StandinServer::default_client_wait.count()));
    const QCommandLineOption request_limit(
        u"request-limit"_s, u"Longest time for a whole request to arrive, in milliseconds."_s,
        u"milliseconds"_s, QString::number(StandinServer::default_request_limit.count()));
    const QCommandLineOption hashing_rounds(
        u"hashing-rounds"_s, u"PBKDF2 rounds of new password hashes; fewer only for tests."_s,
        u"rounds"_s, QString::number(PasswordHasher::standard_rounds));
    parser.addOptions(
        {port, certificate, key, data_folder, client_wait, request_limit, hashing_rounds});
    parser.process(app);

    bool valid = false;
    const int port_number = parser.value(port).toInt(&valid);
    if (!valid || port_number < 0 || port_number > 65535) {
        std::cerr << "quorvane-standin: the port must be a number from 0 to 65535\n";
        std::exit(2);
    }
    return {port_number,
            parser.value(certificate).toStdString(),
            parser.value(key).toStdString(),
            parser.value(data_folder),
            std::chrono::milliseconds(positive_option(parser, client_wait, "client wait")),
            std::chrono::milliseconds(positive_option(parser, request_limit, "request limit")),
            positive_option(parser, hashing_rounds, "number of hashing rounds")};
}

// Each connection, waiting or served, holds a socket: as many as the system lets the process have.
void allow_many_sockets() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const Options options = read_options(app);

    // SIGTERM and SIGINT are taken by sigwait below, never by a handler; blocked before any
    // thread starts, so every thread inherits the mask.
    // A shell starts background jobs with SIGINT ignored, and an ignored signal never reaches
    // sigwait.
    std::signal(SIGTERM, SIG_DFL);
    // Writing to a client that has gone fails; it never ends the server.
    std::signal(SIGPIPE, SIG_IGN);
    // The allocator keeps a request's memory for the next request: faulting in fresh pages costs
    // more than the work on a prompt. Only bodies near a prompt with a lesson at its bound are
    // mapped on their own. Each arena keeps at most the trim threshold at its top, and few arenas
    // bound what they keep together.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_ARENA_MAX, 4);
    std::signal(SIGINT, SIG_DFL);
    allow_many_sockets();
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    try {
        StandinServer server(options.certificate, options.key, options.client_wait,
                             options.request_limit);
        AccountService accounts(options.data_folder, options.hashing_rounds);
        accounts.add_routes(server);
        const int port = server.bind("127.0.0.1", options.port);
        accounts.set_public_address(QStringLiteral("https://127.0.0.1:%1").arg(port));
        std::atomic<bool> failed = false;
        std::thread serving([&] {
            if (!server.listen()) {
                failed = true;
                kill(getpid(), SIGTERM); // wakes the wait below
            }
        });
        // A stop() that comes before the server runs would be lost.
        while (!server.is_running() && !failed)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::cout << "quorvane-standin listening on https://127.0.0.1:" << port << std::endl;
        // Shown once, when the account database is new. Made beside the serving: a stop that comes
        // during its slow hash does not wait for it, and the next start makes it again.
        std::atomic<bool> demo_failed = false;
        std::atomic<bool> demo_pending = true;
        std::thread demo_account([&] {
            try {
                if (const auto demo = accounts.create_demo_account_once())
                    std::cout << "Demo account: " << demo->email.toStdString()
                              << "\nDemo password: " << demo->password.toStdString() << std::endl;
            } catch (const std::exception& error) {
                std::cerr << "quorvane-standin: " << error.what() << '\n';
                demo_failed = true;
                kill(getpid(), SIGTERM);
            }
            demo_pending = false;
        });

        int received = 0;
        sigwait(&stop_signals, &received);
        server.stop();
        serving.join();
        if (failed)
            std::cerr << "quorvane-standin: serving failed: the certificate " << options.certificate
                      << " or the key " << options.key << " cannot be used\n";
        const int exit_code = failed || demo_failed ? 1 : 0;
        // The last answers are out, or have had their second: the system closes the connections
        // and ends the threads at once, where closing them one by one takes seconds on a busy
        // machine. A sanitized build destroys everything, so that its leak check sees what the
        // stand-in lost, unless a request still being answered (a long hash or parse) or the demo
        // account being made would hold the server's destruction until it ends.
#if !defined(QUORVANE_ADDRESS_SANITIZER)
        const bool end_at_once = true;
#else
        const bool end_at_once = server.answering_after_listen() || demo_pending;
#endif
        if (end_at_once) {
            std::cout.flush();
            std::cerr.flush();
            std::_Exit(exit_code);
        }
        demo_account.join();
        return exit_code;
    } catch (const std::exception& error) {
        std::cerr << "quorvane-standin: " << error.what() << '\n';
        return 1;
    }
}
