#pragma once
// A blocking client for the hostile-input tests of the loopback peers and the demo enterprise:
// it connects to a port of 127.0.0.1, sends bytes exactly as given (whatever they claim) and
// reads what comes back until the peer closes, with a real-time cap so that a peer that never
// answers fails the test instead of hanging it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace rawexchange {

class RawConnection {
public:
    explicit RawConnection(int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected =
            m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawConnection() {
        if (m_fd >= 0) ::close(m_fd);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return m_connected; }
    // Sends what it can; a peer that closed early only cuts the sending short.
    void send(const std::string& bytes) {
        size_t at = 0;
        while (m_connected && at < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
    }
    // Everything the peer sends until it closes; `closed` tells whether it did within the cap.
    std::string readToEnd(double seconds, bool* closed = nullptr) {
        return read(SIZE_MAX, seconds, closed);
    }
    // At least `count` bytes unless the peer closes or the cap passes first.
    std::string read(size_t count, double seconds, bool* closed = nullptr) {
        std::string out;
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(seconds));
        bool ended = false;
        while (m_connected && out.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
            char buffer[16384];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ended = true;
                break;
            }
            out.append(buffer, static_cast<size_t>(n));
        }
        if (closed) *closed = ended;
        return out;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

// Sends the bytes on a new connection and returns what came back until the peer closed.
inline std::string exchange(int port, const std::string& bytes, double seconds = 10,
                            bool* closed = nullptr) {
    RawConnection connection(port);
    connection.send(bytes);
    return connection.readToEnd(seconds, closed);
}

// The status line of an HTTP answer ("HTTP/1.1 416 Range Not Satisfiable"), or "".
inline std::string statusLine(const std::string& answer) {
    const size_t end = answer.find("\r\n");
    return end == std::string::npos ? std::string() : answer.substr(0, end);
}

}  // namespace rawexchange
