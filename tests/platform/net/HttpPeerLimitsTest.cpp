// The loopback HTTP peer against requests no client of ours sends: lengths that are not
// numbers, ranges that cannot be met, heads and bodies beyond its limits, connections that
// go silent. Each is answered (or closed) on its own connection, and the peer serves on.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "GatewayPeer.h"
#include "HttpPeer.h"
#include "RawExchange.h"

using rawexchange::exchange;
using rawexchange::RawConnection;
using rawexchange::statusLine;

namespace {

std::string get(const std::string& path, const std::string& fields = "") {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields + "\r\n";
}

std::string post(const std::string& fields, const std::string& body = "") {
    return "POST /api/echo HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields + "\r\n" + body;
}

// A table of hostile requests, each on its own connection, ending with a normal one.
TEST(HttpPeerLimits, HostileRequestsAreRefusedOneByOneAndThePeerServesOn) {
    HttpPeer peer;
    peer.script("GET", "/file", HttpReply::ok("0123456789").honourRange());
    peer.script("POST", "/api/echo", HttpReply::ok("echo"));
    struct Case {
        const char* name;
        std::string request;
        std::string status;
    };
    const std::string longValue(HttpPeer::kMaxHeadBytes + 1024, 'x');
    const std::vector<Case> cases = {
        {"length that is not a number", post("Content-Length: abc\r\n"), "HTTP/1.1 400"},
        {"negative length", post("Content-Length: -1\r\n"), "HTTP/1.1 400"},
        {"length with a sign", post("Content-Length: +4\r\n", "body"), "HTTP/1.1 400"},
        {"length beyond 64 bits", post("Content-Length: 18446744073709551616\r\n"), "HTTP/1.1 400"},
        {"two different lengths", post("Content-Length: 4\r\nContent-Length: 5\r\n", "body"),
         "HTTP/1.1 400"},
        {"length beyond the body limit",
         post("Content-Length: " + std::to_string(HttpPeer::kMaxBodyBytes + 1) + "\r\n"),
         "HTTP/1.1 413"},
        {"body on a GET", get("/file", "Content-Length: 10\r\n") + "0123456789", "HTTP/1.1 413"},
        {"range that ends before it starts",
         get("/file", "Range: bytes=5-3\r\nConnection: close\r\n"), "HTTP/1.1 416"},
        {"range beyond the end", get("/file", "Range: bytes=10-\r\nConnection: close\r\n"),
         "HTTP/1.1 416"},
        {"empty suffix range", get("/file", "Range: bytes=-0\r\nConnection: close\r\n"),
         "HTTP/1.1 416"},
        {"head beyond the limit", get("/file", "X-Long: " + longValue + "\r\n"), "HTTP/1.1 431"},
        {"head that never ends", std::string(HttpPeer::kMaxHeadBytes + 4096, 'a'), "HTTP/1.1 431"},
        {"no request line", "garbage\r\n\r\n", "HTTP/1.1 400"},
    };
    size_t refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool closed = false;
        const std::string answer = exchange(peer.port(), c.request, 10, &closed);
        EXPECT_EQ(statusLine(answer).rfind(c.status, 0), 0u) << statusLine(answer);
        EXPECT_TRUE(closed);
        if (c.status != "HTTP/1.1 416") ++refused;
    }
    EXPECT_EQ(peer.refusedCount(), refused);
    // What a range can ask, still answered.
    EXPECT_EQ(statusLine(exchange(peer.port(), get("/file",
                                                   "Range: bytes=2-4\r\n"
                                                   "Connection: close\r\n"))),
              "HTTP/1.1 206 Partial Content");
    const std::string suffix =
        exchange(peer.port(), get("/file", "Range: bytes=-3\r\nConnection: close\r\n"));
    EXPECT_NE(suffix.find("Content-Range: bytes 7-9/10"), std::string::npos);
    EXPECT_EQ(suffix.substr(suffix.size() - 3), "789");
    // A normal request after all of them.
    const std::string normal =
        exchange(peer.port(), post("Content-Length: 4\r\nConnection: close\r\n", "body"), 10);
    EXPECT_EQ(statusLine(normal), "HTTP/1.1 200 OK");
    ASSERT_FALSE(peer.requests().empty());
    EXPECT_EQ(peer.requests().back().bodyText(), "body");
}

TEST(HttpPeerLimits, AConnectionThatGoesSilentIsClosedAndOthersAreServed) {
    HttpPeer peer;
    peer.setIdleTimeout(0.2);
    peer.script("GET", "/ok", HttpReply::ok("fine"));
    // Half a head, then nothing; and a body announced but never sent.
    RawConnection halfHead(peer.port());
    halfHead.send("GET /ok HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    RawConnection missingBody(peer.port());
    missingBody.send(post("Content-Length: 100\r\n", "only this"));
    bool closed = false;
    EXPECT_EQ(halfHead.readToEnd(10, &closed), "");
    EXPECT_TRUE(closed);
    EXPECT_EQ(missingBody.readToEnd(10, &closed), "");
    EXPECT_TRUE(closed);
    EXPECT_EQ(peer.idleClosures(), 2u);
    EXPECT_EQ(peer.requestCount(), 0u);
    EXPECT_EQ(statusLine(exchange(peer.port(), get("/ok", "Connection: close\r\n"))),
              "HTTP/1.1 200 OK");
}

// Out of descriptors, a peer cannot take the waiting connection; once there are descriptors
// again it takes it and answers.
TEST(LoopbackPeers, AcceptAgainOnceDescriptorsAreBack) {
    GatewayPeer gateway;
    HttpPeer http;
    http.script("GET", "/ok", HttpReply::ok("fine"));
    std::vector<int> fillers;
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    {
        int probe = ::dup(0);
        ASSERT_GE(probe, 0);
        ::close(probe);
        rlimit low = before;
        low.rlim_cur = static_cast<rlim_t>(probe) + 64;
        if (low.rlim_cur > before.rlim_cur) low.rlim_cur = before.rlim_cur;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    }
    // The clients' sockets first, while descriptors remain (connecting takes none), then every
    // descriptor left is taken.
    int gatewaySocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int httpSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(gatewaySocket, 0);
    ASSERT_GE(httpSocket, 0);
    for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) fillers.push_back(fd);
    auto connectTo = [](int fd, int port) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    };
    const bool gatewayConnected = connectTo(gatewaySocket, gateway.port());
    const bool httpConnected = connectTo(httpSocket, http.port());
    const bool failed = gateway.waitFor([&] { return gateway.acceptFailureCount() > 0; }, 10);
    for (int fd : fillers) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &before);
    ASSERT_TRUE(gatewayConnected);
    ASSERT_TRUE(httpConnected);
    EXPECT_TRUE(failed);

    // The gateway takes the connection and answers a request on it.
    FrameWriter payload;
    payload.i16(2).u8(0).i16(14076).guid(PeerGuid{});
    FrameWriter frame;
    frame.i32(static_cast<int32_t>(payload.bytes().size() + 4)).raw(payload.bytes());
    const Data& bytes = frame.bytes();
    ASSERT_EQ(::send(gatewaySocket, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
    EXPECT_TRUE(gateway.waitForRequests(1));
    // And so does the HTTP peer.
    const std::string request = get("/ok", "Connection: close\r\n");
    ASSERT_EQ(::send(httpSocket, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    EXPECT_TRUE(http.waitForRequests(1));
    ::close(gatewaySocket);
    ::close(httpSocket);
}

}  // namespace
