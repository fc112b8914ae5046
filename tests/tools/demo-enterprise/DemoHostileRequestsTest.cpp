// The demo enterprise against requests no client of ours sends, on its HTTP port and its
// gateway port: each hostile request ends on its own connection, with an answer or a close,
// and a normal request answered at the end shows that the server serves on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DemoEnterpriseTestSupport.h"
#include "GatewayPeer.h"
#include "RawExchange.h"
#include "TestPaths.h"

using namespace demotest;
using rawexchange::exchange;
using rawexchange::RawConnection;
using rawexchange::statusLine;

namespace {

// The demo fixture as is, with its server and logged-out client.
class DemoHostileRequestsTest : public DemoEnterpriseTest {};

// Builds a GET head ending in the blank line; each extra field passed in must end with its own
// CRLF.
std::string get(const std::string& path, const std::string& fields = "") {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields + "\r\n";
}

TEST_F(DemoHostileRequestsTest, TheHttpPortRefusesEachHostileRequestAndServesOn) {
    const std::string file = "/file/storefront.jpg";
    struct Case {
        const char* name;
        std::string request;
        std::string status;
    };
    // Each case expects a status prefix and a closed connection.
    const std::vector<Case> cases = {
        {"length that is not a number", get(file, "Content-Length: abc\r\n"), "HTTP/1.1 400"},
        {"negative length", "POST /file HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400"},
        {"body on a GET", get(file, "Content-Length: 3\r\n") + "abc", "HTTP/1.1 413"},
        {"announced body beyond the limit",
         "POST /file HTTP/1.1\r\nContent-Length: 1099511627776\r\n\r\n", "HTTP/1.1 413"},
        {"range that ends before it starts", get(file, "Range: bytes=5-3\r\nConnection: close\r\n"),
         "HTTP/1.1 416"},
        {"range beyond the file", get(file, "Range: bytes=99999999-\r\nConnection: close\r\n"),
         "HTTP/1.1 416"},
        {"head of 1 MiB", get(file, "X-Pad: " + std::string(1u << 20, 'x') + "\r\n"),
         "HTTP/1.1 431"},
        {"no request line", "\r\n\r\n", "HTTP/1.1 400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool closed = false;
        const std::string answer = exchange(server->httpPort(), c.request, 10, &closed);
        // rfind(status, 0) == 0 means the status line starts with the expected text, so the reason
        // phrase may be anything.
        EXPECT_EQ(statusLine(answer).rfind(c.status, 0), 0u) << statusLine(answer);
        EXPECT_TRUE(closed);
    }
    // A connection that sends half a head and stays open holds nothing up.
    RawConnection silent(server->httpPort());
    silent.send("GET " + file + " HTTP/1.1\r\n");
    const std::string normal =
        exchange(server->httpPort(), get(file, "Range: bytes=0-9\r\nConnection: close\r\n"));
    // With Connection: close the body is the end of the answer, so its last ten bytes must be the
    // file's first ten for the range 0-9.
    EXPECT_EQ(statusLine(normal), "HTTP/1.1 206 Partial Content");
    auto bytes = FileManager::readFile(std::string(OBRIN_DEMO_DATA) + "/files/storefront.jpg");
    ASSERT_TRUE(bytes);
    ASSERT_GE(normal.size(), 10u);
    EXPECT_EQ(normal.substr(normal.size() - 10), std::string(bytes->begin(), bytes->begin() + 10));
}

TEST_F(DemoHostileRequestsTest, TheGatewayPortClosesOrRefusesEachHostileFrameAndServesOn) {
    // Prefixes the payload with a 32-bit length that counts its own four bytes: a 3-byte payload
    // gets a length of 7.
    auto frameOf = [](const Data& payload) {
        FrameWriter frame;
        frame.i32(static_cast<int32_t>(payload.size() + 4)).raw(payload);
        const Data& bytes = frame.bytes();
        return std::string(bytes.begin(), bytes.end());
    };
    auto request = [&](int16_t command, const Data& body) {
        FrameWriter payload;
        // The same header fields that the reply is read with below: encoding, version and command,
        // then a GUID and the body.
        payload.i16(2).u8(0).i16(command).guid(PeerGuid{}).raw(body);
        return frameOf(payload.bytes());
    };
    auto raw = [](std::initializer_list<uint8_t> bytes) {
        return std::string(bytes.begin(), bytes.end());
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool answered;  // with a server error; otherwise the connection is closed
    };
    const std::vector<Case> cases = {
        {"negative length", raw({0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}), false},
        {"length of nothing", raw({0, 0, 0, 0}), false},
        {"length of 2 GiB", raw({0xFF, 0xFF, 0xFF, 0x7F, 1, 2}), false},
        {"frame too short for a header", frameOf(Data{1, 2, 3}), true},
        {"login whose body cannot be read", request(13955, Data{0xFF, 0xFF, 0xFF, 0x7F}), true},
        {"command nobody serves", request(31999, Data{}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(server->gatewayPort());
        ASSERT_TRUE(connection.connected());
        connection.send(c.bytes);
        bool closed = false;
        // An answered case reads the 4-byte length first; a closed case reads until the connection
        // ends and must get nothing.
        const std::string answer = connection.read(c.answered ? 4 : SIZE_MAX, 10, &closed);
        if (!c.answered) {
            EXPECT_TRUE(closed);
            EXPECT_EQ(answer, "");
            continue;
        }
        ASSERT_GE(answer.size(), 4u);
        const Data head(answer.begin(), answer.end());
        const int32_t length = FrameReader(head).i32();
        ASSERT_GT(length, 4);
        // The length counts the whole frame, so the rest is the length minus what was already
        // read: a length of 20 after 4 bytes reads 16 more.
        const std::string rest =
            connection.read(static_cast<size_t>(length) - answer.size(), 10, &closed);
        const std::string whole = answer + rest;
        ASSERT_EQ(whole.size(), static_cast<size_t>(length));
        const Data frame(whole.begin(), whole.end());
        // Reading starts at offset 4, past the length field.
        FrameReader reply(frame, 4);
        reply.i16();  // encoding
        reply.u8();   // version
        reply.i16();  // command
        // Each answered hostile frame gets the unsupported code after the header.
        EXPECT_EQ(reply.i32(), demo::kUnsupportedCode);
    }
    // A login as the client sends it, answered.
    EXPECT_EQ(login(kSalesMobile, kSalesPassword), 1);
}

}  // namespace
