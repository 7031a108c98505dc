// Answers every request with a status of 200 and then header lines without end
// (EndlessAnswerServer), in a process of its own, so that a test measures its client's memory
// apart from the server's. Prints the port it listens on, serves until its standard input
// ends, then prints how many bytes it sent.

#include "EndlessAnswerServer.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    EndlessAnswerServer server(EndlessAnswerServer::status_200(),
                               EndlessAnswerServer::header_line());
    std::printf("%d\n", server.port());
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            application.quit();
    });
    application.exec();
    std::printf("%lld\n", server.bytes_sent());
    return 0;
}
