#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

struct SocketAddress {
    // Empty when the socket has none (its peer is gone).
    std::string ip;
    int port = 0;
};

// The address of a connected socket's peer, or of its own end.
inline SocketAddress socket_address(int socket, bool own_end = false) {
    sockaddr_storage stored{};
    socklen_t size = sizeof(stored);
    auto* const address = reinterpret_cast<sockaddr*>(&stored);
    if ((own_end ? ::getsockname(socket, address, &size) : ::getpeername(socket, address, &size)) !=
        0)
        return {};
    const bool six = stored.ss_family == AF_INET6;
    const auto& four_address = reinterpret_cast<const sockaddr_in&>(stored);
    const auto& six_address = reinterpret_cast<const sockaddr_in6&>(stored);
    const void* const bytes = six ? static_cast<const void*>(&six_address.sin6_addr)
                                  : static_cast<const void*>(&four_address.sin_addr);
    char text[INET6_ADDRSTRLEN] = {};
    if (!::inet_ntop(stored.ss_family, bytes, text, sizeof(text)))
        return {};
    return {text, int(ntohs(six ? six_address.sin6_port : four_address.sin_port))};
}
