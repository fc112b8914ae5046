/*
 * Shared test helpers: hex text to bytes and back, a loopback port where nothing listens, and a
 * scoped environment variable. A bad input or a failing system call marks the calling test failed
 * through ADD_FAILURE and returns a partial or zero result instead of stopping it.
 */
#include "TestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

Data hexBytes(std::string_view hex) {
    Data out;
    // -1 means no high digit is waiting; blanks are skipped even inside a pair, so "7 4" gives
    // 0x74.
    int pending = -1;
    for (char c : hex) {
        if (c == ' ' || c == '\n' || c == '\t') continue;
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else {
            ADD_FAILURE() << "not a hex digit: '" << c << "' in " << hex;
            // The bytes decoded before the bad character are still returned.
            return out;
        }
        if (pending < 0) {
            pending = v;
        } else {
            out.push_back(static_cast<uint8_t>(pending * 16 + v));
            pending = -1;
        }
    }
    // A trailing single digit is dropped.
    if (pending >= 0) ADD_FAILURE() << "odd number of hex digits in " << hex;
    return out;
}

std::string toHex(const uint8_t* bytes, size_t length) {
    std::string out;
    // Four bytes hold a blank, two digits and the terminating NUL.
    char buf[4];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        out += buf;
    }
    return out;
}

std::string toHex(const Data& bytes) {
    return toHex(bytes.data(), bytes.size());
}

uint16_t unusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        ADD_FAILURE() << "no socket for a free port";
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding to port 0 makes the system pick a free port, which getsockname then reads back.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    if (!bound) {
        ADD_FAILURE() << "no free port on 127.0.0.1";
        return 0;
    }
    return ntohs(address.sin_port);
}

EnvironmentScope::EnvironmentScope(std::string name, const std::optional<std::string>& value)
    : m_name(std::move(name)) {
    // The old value is saved before the change; a variable that was unset leaves m_old empty, and
    // the destructor then unsets it again.
    if (const char* old = std::getenv(m_name.c_str())) m_old = old;
    if (value)
        ::setenv(m_name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

EnvironmentScope::~EnvironmentScope() {
    if (m_old)
        ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}
