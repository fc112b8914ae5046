// The loopback gateway peer on its own, driven by a plain blocking socket.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "GatewayPeer.h"
#include "TestSupport.h"

namespace {

// A blocking client with a real-time cap on every read, so that a broken peer fails the test
// instead of hanging it.
class RawClient {
public:
    // Connects at once, so the peer must already be listening; a failed connect is recorded but
    // the test goes on with the socket.
    explicit RawClient(int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    ~RawClient() { close(); }

    void close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    void send(const Data& bytes) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE, so a closed
        // peer fails the assertion rather than ending the test process.
        ASSERT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // A request frame: header (encoding 2, version 0, command id, session) and body.
    void sendRequest(int16_t commandId, const Data& body = {}, PeerGuid session = {}) {
        FrameWriter payload;
        // The header takes 21 bytes: 2 for the encoding, 1 for the version, 2 for the command id
        // and the rest for the session, as the first peer test counts.
        payload.i16(2).u8(0).i16(commandId).guid(session).raw(body);
        FrameWriter frame;
        // The length field counts its own four bytes as well, so a two-byte body gives 4 + 21 + 2
        // = 27.
        frame.i32(static_cast<int32_t>(payload.bytes().size() + 4)).raw(payload.bytes());
        send(frame.bytes());
    }
    // Up to `n` bytes; fewer when the peer closes first.
    Data read(size_t n) {
        Data out;
        while (out.size() < n) {
            pollfd p{m_fd, POLLIN, 0};
            // Waits at most ten seconds for each chunk; on a timeout it records a failure and
            // returns what arrived so far.
            if (::poll(&p, 1, 10000) != 1) {
                ADD_FAILURE() << "no bytes from the peer";
                break;
            }
            uint8_t buf[4096];
            // Asks for no more than is still missing, so the bytes of a following frame stay in
            // the socket for the next read.
            ssize_t got = ::recv(m_fd, buf, std::min(sizeof buf, n - out.size()), 0);
            // Zero means the peer closed and a negative value an error; either ends the read
            // short.
            if (got <= 0) break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
    // One whole reply frame (length field included).
    Data readFrame() {
        Data frame = read(4);
        // Fewer than four bytes means the peer closed before a whole length field, and the partial
        // bytes are returned as they are.
        if (frame.size() < 4) return frame;
        int32_t length = FrameReader(frame).i32();
        // The length includes its own four bytes, so a length of 18 leaves 14 to read.
        Data rest = read(static_cast<size_t>(length) - 4);
        frame.insert(frame.end(), rest.begin(), rest.end());
        return frame;
    }
    // True when the peer has closed: a read finds the end of the stream.
    bool seesEnd() {
        pollfd p{m_fd, POLLIN, 0};
        // When nothing arrives within ten seconds the stream has not ended, so this gives false.
        if (::poll(&p, 1, 10000) != 1) return false;
        uint8_t b;
        // A byte of data also gives false, since only a zero-byte read marks the end.
        return ::recv(m_fd, &b, 1, 0) == 0;
    }
    // True when nothing is readable for a short real moment.
    bool quiet() {
        pollfd p{m_fd, POLLIN, 0};
        // Fifty milliseconds with nothing readable counts as quiet; data or a close within that
        // time makes it false.
        return ::poll(&p, 1, 50) == 0;
    }

private:
    int m_fd = -1;
};

// Fills the bytes with first, first + 1 and so on, wrapping past 255, so guidOf(1) and guidOf(2)
// differ in every byte.
PeerGuid guidOf(uint8_t first) {
    PeerGuid g{};
    for (size_t i = 0; i < g.size(); ++i) g[i] = static_cast<uint8_t>(first + i);
    return g;
}

}  // namespace

TEST(FrameWriter, WritesLittleEndianValuesAndEmptyMarkers) {
    FrameWriter w;
    // Each call returns the writer so the calls chain; the i64 comes out least significant byte
    // first.
    w.i16(-1).i32(1).string("abc").string("").data({}).i64(0x0102030405060708);
    EXPECT_EQ(toHex(w.bytes()),
              "FF FF 01 00 00 00 03 00 00 00 61 62 63 00 00 00 00 01 00 00 00 00 30 "
              "08 07 06 05 04 03 02 01");
}

TEST(FrameReader, ReadsBackAndRefusesToReadPastTheEnd) {
    Data bytes = hexBytes("FF FF 03 00 00 00 61 62 63 FF FF FF FF 01 07");
    FrameReader r(bytes);
    EXPECT_EQ(r.i16(), -1);
    EXPECT_EQ(r.string(), "abc");
    EXPECT_EQ(r.string(), "");
    EXPECT_EQ(r.remaining(), 1u);
    // Only one byte is left, so the two-byte read throws; the position stays put, as the u8 read
    // of that byte shows.
    EXPECT_THROW(r.i16(), std::out_of_range);
    EXPECT_EQ(r.u8(), 7);
    EXPECT_TRUE(r.atEnd());
}

TEST(GatewayPeer, RecordsTheRequestHeaderAndAnswersWithTheDefaultReply) {
    GatewayPeer peer;
    RawClient client(peer.port());
    client.sendRequest(14076, hexBytes("AA BB"), guidOf(1));
    // Default: error 0, empty message, no body, the request's command id.
    EXPECT_EQ(toHex(client.readFrame()), "12 00 00 00 02 00 00 FC 36 00 00 00 00 00 00 00 00 01");

    ASSERT_EQ(peer.requestCount(), 1u);
    GatewayRequest r = peer.request(0);
    EXPECT_TRUE(r.hasHeader);
    // Connections and requests are numbered from 1 in the order the peer sees them.
    EXPECT_EQ(r.connection, 1u);
    EXPECT_EQ(r.sequence, 1u);
    // 4 for the length field, 21 for the header and 2 for the body.
    EXPECT_EQ(r.lengthField, 4 + 21 + 2);
    EXPECT_EQ(r.encoding, 2);
    EXPECT_EQ(r.version, 0);
    EXPECT_EQ(r.commandId, 14076);
    EXPECT_EQ(r.session, guidOf(1));
    EXPECT_EQ(toHex(r.body), "AA BB");
    // The payload is everything after the length field, header and body, 21 + 2 bytes.
    EXPECT_EQ(r.payload.size(), 23u);
}

TEST(GatewayPeer, AnswersFromTheScriptInOrderAndRepeatsTheLastReply) {
    GatewayPeer peer;
    // Command 100 gets these replies one per request in this order; once the last is reached it is
    // sent again for every later request.
    peer.script(100, {GatewayReply::error(-25013, "expired"),
                      GatewayReply::ok(hexBytes("01 02")).withVersion(3)});
    // The reply is made from each request by this function, so a body of 21 comes back as 42.
    peer.script(200, [](const GatewayRequest& r) {
        // Echo the request's int32 field back, doubled.
        return GatewayReply::ok(FrameWriter().i32(r.bodyReader().i32() * 2).take());
    });
    // Answers command ids that have no script, such as 300 below.
    peer.fallback(GatewayReply::error(7, "unscripted"));

    RawClient client(peer.port());
    client.sendRequest(100);
    EXPECT_EQ(toHex(client.readFrame()),
              "18 00 00 00 02 00 00 64 00 4B 9E FF FF 07 00 00 00 65 78 70 69 72 65 64");
    // The second and third requests both get the last scripted reply, with its version 3.
    for (int i = 0; i < 2; ++i) {
        client.sendRequest(100);
        EXPECT_EQ(toHex(client.readFrame()),
                  "14 00 00 00 02 00 03 64 00 00 00 00 00 00 00 00 00 01 01 02");
    }
    client.sendRequest(200, FrameWriter().i32(21).take());
    Data frame = client.readFrame();
    // Skips the four-byte length field and nine header bytes (encoding 2, version 1, command id 2,
    // error code 4) to reach the message.
    FrameReader reply(frame, 4 + 9);
    EXPECT_EQ(reply.string(), "");
    EXPECT_EQ(reply.i32(), 42);
    client.sendRequest(300);
    frame = client.readFrame();
    // Four bytes of length and five of encoding, version and command id leave the reader on the
    // error code.
    FrameReader unscripted(frame, 4 + 5);
    EXPECT_EQ(unscripted.i32(), 7);
    EXPECT_EQ(unscripted.string(), "unscripted");

    EXPECT_EQ(peer.requestCount(), 5u);
    EXPECT_EQ(peer.requestsFor(100).size(), 3u);
    EXPECT_EQ(peer.requestsFor(200).size(), 1u);
    EXPECT_TRUE(peer.requestsFor(400).empty());
    EXPECT_EQ(peer.connectionCount(), 1u);
    // Sequences start at 1, so the fifth request has index 4.
    EXPECT_EQ(peer.request(4).sequence, 5u);
}

TEST(GatewayPeer, KeepsABoundedLogOrNoneAndCountsEveryRequest) {
    GatewayPeer peer;
    // The log keeps only the two most recent requests, while requestCount goes on counting all of
    // them.
    peer.setRequestLogLimit(2);
    RawClient client(peer.port());
    for (int16_t id : {1, 2, 3}) {
        client.sendRequest(id);
        // 18 bytes is the default reply frame, as in the first peer test.
        EXPECT_EQ(client.readFrame().size(), 18u);
    }
    EXPECT_EQ(peer.requestCount(), 3u);
    std::vector<GatewayRequest> log = peer.requests();
    ASSERT_EQ(log.size(), 2u);
    // The first request was dropped, so the log starts at command 2 and ends at sequence 3.
    EXPECT_EQ(log[0].commandId, 2);
    EXPECT_EQ(log[1].sequence, 3u);

    // A limit of zero empties the log at once and keeps later requests out of it, while the count
    // still rises.
    peer.setRequestLogLimit(0);
    EXPECT_TRUE(peer.requests().empty());
    client.sendRequest(4);
    EXPECT_EQ(client.readFrame().size(), 18u);
    EXPECT_EQ(peer.requestCount(), 4u);
    EXPECT_TRUE(peer.requests().empty());
    EXPECT_TRUE(peer.requestsFor(4).empty());
}

TEST(GatewayPeer, ShortPayloadsHaveNoHeaderAndGetTheFallback) {
    GatewayPeer peer;
    RawClient client(peer.port());
    // Ten payload bytes follow the length field, fewer than the 21 a header needs, so the request
    // keeps its raw payload with no header fields and an empty body.
    client.send(hexBytes("0E 00 00 00 00 01 02 03 04 05 06 07 08 09"));
    Data frame = client.readFrame();
    EXPECT_EQ(frame.size(), 18u);
    GatewayRequest r = peer.request(0);
    EXPECT_FALSE(r.hasHeader);
    EXPECT_EQ(toHex(r.payload), "00 01 02 03 04 05 06 07 08 09");
    EXPECT_TRUE(r.body.empty());
}

TEST(GatewayPeer, HeldRepliesWaitForRelease) {
    GatewayPeer peer;
    // A held reply is kept by the peer until release() sends it.
    peer.script(1, GatewayReply::ok(hexBytes("09")).held());
    RawClient client(peer.port());
    client.sendRequest(1);
    // Waits until the reply is held, so the quiet check is about a reply that exists and has not
    // been sent.
    ASSERT_TRUE(peer.waitForHeld(1));
    EXPECT_TRUE(client.quiet());
    EXPECT_EQ(peer.repliesSent(), 0u);
    // Sends every held reply and returns how many; with none held it returns 0, as below.
    EXPECT_EQ(peer.release(), 1u);
    Data frame = client.readFrame();
    EXPECT_EQ(frame.back(), 0x09);
    EXPECT_TRUE(peer.waitForRepliesSent(1));
    EXPECT_EQ(peer.heldCount(), 0u);
    EXPECT_EQ(peer.release(), 0u);
}

TEST(GatewayPeer, SplitsAReplyIntoPiecesOfTheGivenSizes) {
    GatewayPeer peer;
    Data payload = FrameWriter().i16(2).u8(0).i16(5).i32(0).string("").raw(Data(8, 0x77)).take();
    ASSERT_EQ(payload.size(), 22u);
    // Pieces of 3, 10 and 13 bytes add up to 26: the four-byte length field and the 22-byte
    // payload, which goes out as given.
    peer.script(5, GatewayReply::rawPayload(payload).inPieces({3, 10, 13}));
    RawClient client(peer.port());
    client.sendRequest(5);
    Data frame = client.readFrame();
    EXPECT_EQ(toHex(Data(frame.begin(), frame.begin() + 4)), "1A 00 00 00");
    EXPECT_EQ(Data(frame.begin() + 4, frame.end()), payload);
}

TEST(GatewayPeer, TruncatesFalsifiesTheLengthAndCloses) {
    GatewayPeer peer;
    // Only the first 20 bytes of the frame are written before the connection closes, so a read for
    // 1000 returns 20.
    peer.script(1, GatewayReply::ok(Data(100, 1)).truncatedAt(20));
    // The reply claims the largest int32 as its length but sends only its real 18 bytes.
    peer.script(2, GatewayReply::ok().withLengthField(0x7FFFFFFF));
    // Closes without sending any reply.
    peer.script(3, GatewayReply::closeConnection());
    // Sends the default reply and then closes.
    peer.script(4, GatewayReply::ok().thenClose());
    {
        RawClient client(peer.port());
        client.sendRequest(1);
        EXPECT_EQ(client.read(1000).size(), 20u);
    }
    {
        RawClient client(peer.port());
        client.sendRequest(2);
        EXPECT_EQ(toHex(client.read(4)), "FF FF FF 7F");
        EXPECT_TRUE(client.read(14).size() == 14);
        // Nothing follows the 18 real bytes, whatever the length field claimed.
        EXPECT_TRUE(client.quiet());
    }
    {
        RawClient client(peer.port());
        client.sendRequest(3);
        EXPECT_TRUE(client.seesEnd());
    }
    {
        RawClient client(peer.port());
        client.sendRequest(4);
        EXPECT_EQ(client.readFrame().size(), 18u);
        EXPECT_TRUE(client.seesEnd());
    }
    // Each connection's single request is counted, even the one answered only by a close.
    EXPECT_EQ(peer.requestCount(), 4u);
}

TEST(GatewayPeer, NeverAnswersAndNoticesTheClientClosing) {
    GatewayPeer peer;
    peer.script(9, GatewayReply::never());
    RawClient client(peer.port());
    client.sendRequest(9);
    // Waits until the peer has the request, so quiet() shows there is no reply rather than a
    // request not yet read.
    ASSERT_TRUE(peer.waitForRequests(1));
    EXPECT_TRUE(client.quiet());
    EXPECT_EQ(peer.openConnectionCount(), 1u);
    client.close();
    EXPECT_TRUE(peer.waitForClientClosed(1));
    EXPECT_EQ(peer.openConnectionCount(), 0u);
}

TEST(GatewayPeer, RefusesFramesWithABadLength) {
    GatewayPeer peer;
    peer.setMaxFrameLength(1000);
    // Each length fails the peer's check, so the connection is closed and no request is logged.
    for (const char* length : {"04 00 00 00", "FF FF FF FF", "E9 03 00 00"}) {
        RawClient client(peer.port());
        client.send(hexBytes(length));
        EXPECT_TRUE(client.seesEnd()) << length;
    }
    EXPECT_EQ(peer.badFrameCount(), 3u);
    EXPECT_EQ(peer.requestCount(), 0u);
}

TEST(GatewayPeer, PausedReadingLeavesRequestsUnreadUntilResumed) {
    GatewayPeer peer;
    peer.pauseReading();
    RawClient client(peer.port());
    // Waits for the accept, showing that connections are still taken while reading is paused.
    ASSERT_TRUE(peer.waitForConnections(1));
    client.sendRequest(1);
    EXPECT_TRUE(client.quiet());
    // The request stays unread in the socket, so nothing is counted yet.
    EXPECT_EQ(peer.requestCount(), 0u);
    peer.resumeReading();
    EXPECT_EQ(client.readFrame().size(), 18u);
    EXPECT_EQ(peer.requestCount(), 1u);
}

TEST(GatewayPeer, ClosesEveryConnectionOnRequest) {
    GatewayPeer peer;
    RawClient a(peer.port()), b(peer.port());
    ASSERT_TRUE(peer.waitForConnections(2));
    peer.closeAllConnections();
    EXPECT_TRUE(a.seesEnd());
    EXPECT_TRUE(b.seesEnd());
    EXPECT_EQ(peer.openConnectionCount(), 0u);
    // Connections the peer closes itself are not counted as client closures.
    EXPECT_EQ(peer.clientClosedCount(), 0u);
}

TEST(UnansweredPort, LeavesConnectionAttemptsPending) {
    UnansweredPort port;
    // Non-blocking, so connect returns at once instead of waiting for the handshake.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    EXPECT_EQ(rc, -1);
    // EINPROGRESS means the handshake was started but has not finished.
    EXPECT_EQ(errno, EINPROGRESS);
    pollfd p{fd, POLLOUT, 0};
    // No writability within 50 ms shows that the connection attempt is still pending.
    EXPECT_EQ(::poll(&p, 1, 50), 0);
    ::close(fd);
}
