#pragma once
// A bare blocking socket speaking the gateway frame to the loopback peer: the baseline the
// benchmarks set beside the client's own channels.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "Value.h"

// A connected socket to 127.0.0.1:port with Nagle off, or -1.
inline int connectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool sendAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

inline bool recvAll(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// One exchange as the channel does it: the length field, then the payload; the reply's length
// field, then its payload.
inline bool bareExchange(int fd, const Data& payload, Data& reply) {
    uint32_t total = static_cast<uint32_t>(payload.size() + 4);
    uint8_t length[4] = {uint8_t(total), uint8_t(total >> 8), uint8_t(total >> 16),
                         uint8_t(total >> 24)};
    if (!sendAll(fd, length, 4) || !sendAll(fd, payload.data(), payload.size())) return false;
    if (!recvAll(fd, length, 4)) return false;
    uint32_t back = length[0] | length[1] << 8 | length[2] << 16 | uint32_t(length[3]) << 24;
    reply.resize(back - 4);
    return recvAll(fd, reply.data(), reply.size());
}
