// Socket stream pairs against the loopback gateway peer, on a run-loop thread of their own.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include "Clock.h"
#include "GatewayPeer.h"
#include "HangGuard.h"
#include "RunLoop.h"
#include "RunLoopAsio.h"
#include "SocketStream.h"
#include "TestSupport.h"

namespace {

// Every event kind the streams can report, or-ed into one mask; passing it to setClient makes each
// stream report all of them, so the recorders can count any kind.
constexpr uint32_t kAllEvents = StreamEvent::OpenCompleted | StreamEvent::HasBytesAvailable |
                                StreamEvent::CanAcceptBytes | StreamEvent::ErrorOccurred |
                                StreamEvent::EndEncountered;

// Records the events of one stream; waits for them for real, with a generous cap.
class Events {
public:
    explicit Events(RunLoop& loop) : m_loop(loop) {}

    // The callback captures this, so the recorder has to outlive every delivery; the fixture's
    // destructor closes the streams and stops the loop thread before any member is destroyed. Each
    // call appends under the mutex and wakes every waiter.
    SocketStream::Client client() {
        return [this](StreamEvent e) {
            std::lock_guard lock(m_mutex);
            // A delivery on any thread other than the loop's sets the flag for good; the tests
            // expect it to stay false.
            if (!m_loop.isCurrent()) m_offLoop = true;
            m_events.push_back(e);
            m_changed.notify_all();
        };
    }
    int count(StreamEvent e) {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (auto x : m_events) n += x == e;
        return n;
    }
    // atLeast counts every delivery of e since the start, not only new ones: waitFor(e, 2) returns
    // at once if two have already arrived. The predicate is checked again under the mutex on each
    // wake, and the result is false only when the cap ends the wait.
    bool waitFor(StreamEvent e, int atLeast = 1) {
        std::unique_lock lock(m_mutex);
        return hangguard::waitOn(m_changed, lock, [&] {
            int n = 0;
            for (auto x : m_events) n += x == e;
            return n >= atLeast;
        });
    }
    bool offLoop() {
        std::lock_guard lock(m_mutex);
        return m_offLoop;
    }

private:
    RunLoop& m_loop;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<StreamEvent> m_events;
    bool m_offLoop = false;
};

// Builds a request in the form the peer reads: small header fields, the command id, a zero guid
// and bodyLength filler bytes, behind a 32-bit length. The length counts the payload plus the four
// bytes of the length field itself, so a payload of N bytes gets the prefix N + 4.
Data requestFrame(int16_t commandId, size_t bodyLength = 0) {
    FrameWriter payload;
    payload.i16(2).u8(0).i16(commandId).guid(PeerGuid{}).raw(Data(bodyLength, 0x5A));
    FrameWriter frame;
    frame.i32(static_cast<int32_t>(payload.bytes().size() + 4)).raw(payload.bytes());
    return frame.take();
}

// A port on 127.0.0.1 where nothing listens.
int closedPort() {
    // sin_port stays zero from value-initialisation, so bind lets the system pick a free loopback
    // port, which getsockname reads back. The socket never listens and is closed at once, so a
    // connection to that port is refused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

class SocketStreamTest : public ::testing::Test {
protected:
    // loop is bound from thread, which is declared before it, so the thread's run loop exists
    // before the recorders take it.
    SocketStreamTest() : loop(thread.runLoop()), readEvents(loop), writeEvents(loop) {}
    ~SocketStreamTest() override {
        if (in) in->close();
        if (out) out->close();
        // No event may reach the recorders once they are gone.
        thread.stop();
    }

    // Clients are set before open so no early event is lost, and each stream is told to close the
    // native socket, so closing either one ends the connection. With schedule false the streams
    // are opened but left off the loop, and nothing reaches the recorders until the caller
    // schedules them.
    void connect(const std::string& host, int port, bool schedule = true) {
        createSocketStreamPair(host, port, in, out);
        ASSERT_TRUE(in && out);
        in->setClient(kAllEvents, readEvents.client());
        out->setClient(kAllEvents, writeEvents.client());
        in->setShouldCloseNativeSocket(true);
        out->setShouldCloseNativeSocket(true);
        ASSERT_TRUE(out->open());
        ASSERT_TRUE(in->open());
        if (schedule) {
            ASSERT_TRUE(in->scheduleWithRunLoop(loop));
            ASSERT_TRUE(out->scheduleWithRunLoop(loop));
        }
    }

    // Reads exactly n bytes, waiting for bytes-available events between reads.
    Data readBytes(size_t n) {
        Data got;
        int events = 0;
        while (got.size() < n) {
            // The k-th pass waits for the k-th bytes-available event in all, so every read needs a
            // fresh event, and a would-block read just waits for the next one. Example: n = 20 and
            // the first read gets 12 bytes; the second pass waits for the second event and asks
            // for the remaining 8. A failed wait, the end (0) or an error stops early, so the
            // result can be shorter than n.
            if (!readEvents.waitFor(StreamEvent::HasBytesAvailable, ++events)) break;
            uint8_t buf[65536];
            // Asking for no more than what is missing leaves any later bytes in the stream.
            long r = in->read(buf, std::min(sizeof buf, n - got.size()));
            if (r == kStreamWouldBlock) continue;
            if (r <= 0) break;
            got.insert(got.end(), buf, buf + r);
        }
        return got;
    }

    RunLoopThread thread{"socket stream test"};
    RunLoop& loop;
    GatewayPeer peer;
    Events readEvents;
    Events writeEvents;
    std::shared_ptr<ReadStream> in;
    std::shared_ptr<WriteStream> out;
};

}  // namespace

TEST_F(SocketStreamTest, ExchangesAFrameWithThePeerOnTheLoopThread) {
    // The peer answers command 42 with a success carrying two bytes; a reply without a body is 18
    // bytes (see the next test), so 20 are read here.
    peer.script(42, GatewayReply::ok(hexBytes("0A 0B")));
    connect(peer.host(), peer.port());
    ASSERT_TRUE(writeEvents.waitFor(StreamEvent::OpenCompleted));
    ASSERT_TRUE(readEvents.waitFor(StreamEvent::OpenCompleted));
    ASSERT_TRUE(writeEvents.waitFor(StreamEvent::CanAcceptBytes));
    EXPECT_EQ(in->status(), StreamStatus::Open);
    EXPECT_TRUE(out->canAcceptBytes());

    Data frame = requestFrame(42, 3);
    EXPECT_EQ(out->write(frame.data(), frame.size()), static_cast<long>(frame.size()));
    Data reply = readBytes(20);
    EXPECT_EQ(toHex(reply), "14 00 00 00 02 00 00 2A 00 00 00 00 00 00 00 00 00 01 0A 0B");
    EXPECT_EQ(peer.request(0).commandId, 42);
    EXPECT_EQ(peer.request(0).body.size(), 3u);
    // Another write is possible: the stream says so again after the write.
    EXPECT_TRUE(writeEvents.waitFor(StreamEvent::CanAcceptBytes, 2));
    // Every event of both recorders came on the loop thread, and the read stream reported open
    // just once.
    EXPECT_FALSE(readEvents.offLoop());
    EXPECT_FALSE(writeEvents.offLoop());
    EXPECT_EQ(readEvents.count(StreamEvent::OpenCompleted), 1);
}

TEST_F(SocketStreamTest, ReadsZeroAtTheEndAndSaysSo) {
    // The peer replies to command 1 with an empty success and then closes its side.
    peer.script(1, GatewayReply::ok().thenClose());
    connect(peer.host(), peer.port());
    ASSERT_TRUE(writeEvents.waitFor(StreamEvent::CanAcceptBytes));
    Data frame = requestFrame(1);
    ASSERT_EQ(out->write(frame.data(), frame.size()), static_cast<long>(frame.size()));
    EXPECT_EQ(readBytes(18).size(), 18u);
    ASSERT_TRUE(readEvents.waitFor(StreamEvent::EndEncountered));
    uint8_t b;
    // At the end a read returns 0 while the stream still reports bytes available, so a reader that
    // calls read learns of the end instead of waiting.
    EXPECT_EQ(in->read(&b, 1), 0);
    EXPECT_EQ(in->status(), StreamStatus::AtEnd);
    EXPECT_TRUE(in->hasBytesAvailable());
}

TEST_F(SocketStreamTest, ReportsAnErrorToBothStreamsWhenNothingListens) {
    // Nothing listens on the port, so the connect is refused; both streams of the pair get the
    // error, neither reports open, and afterwards read and write both return -1.
    connect("127.0.0.1", closedPort());
    ASSERT_TRUE(readEvents.waitFor(StreamEvent::ErrorOccurred));
    ASSERT_TRUE(writeEvents.waitFor(StreamEvent::ErrorOccurred));
    EXPECT_EQ(in->status(), StreamStatus::Error);
    EXPECT_FALSE(in->errorDescription().empty());
    EXPECT_EQ(readEvents.count(StreamEvent::OpenCompleted), 0);
    uint8_t b = 0;
    EXPECT_EQ(in->read(&b, 1), -1);
    EXPECT_EQ(out->write(&b, 1), -1);
}

TEST_F(SocketStreamTest, ResolvesHostNames) {
    // The name has to be resolved to reach the peer, which checks it saw one connection.
    connect("localhost", peer.port());
    ASSERT_TRUE(writeEvents.waitFor(StreamEvent::OpenCompleted));
    EXPECT_TRUE(peer.waitForConnections(1));
}

TEST_F(SocketStreamTest, NothingHappensBeforeTheStreamsAreScheduled) {
    // Opened but not scheduled, the write stream stays Opening and refuses a write with -1.
    connect(peer.host(), peer.port(), false);
    EXPECT_EQ(out->status(), StreamStatus::Opening);
    EXPECT_FALSE(in->hasBytesAvailable());
    uint8_t b = 0;
    EXPECT_EQ(out->write(&b, 1), -1);
    ASSERT_TRUE(out->scheduleWithRunLoop(loop));
    EXPECT_TRUE(writeEvents.waitFor(StreamEvent::OpenCompleted));
    // The read stream is not scheduled: it has not been told.
    EXPECT_EQ(readEvents.count(StreamEvent::OpenCompleted), 0);
    ASSERT_TRUE(in->scheduleWithRunLoop(loop));
    EXPECT_TRUE(readEvents.waitFor(StreamEvent::OpenCompleted));
}

TEST_F(SocketStreamTest, BelongsToOneRunLoop) {
    connect(peer.host(), peer.port());
    // Both streams are already scheduled on the thread's loop, so scheduling them on the main loop
    // is refused.
    EXPECT_FALSE(in->scheduleWithRunLoop(RunLoop::main()));
    EXPECT_FALSE(out->scheduleWithRunLoop(RunLoop::main()));
}

TEST_F(SocketStreamTest, AnUnscheduledStreamIsToldOnlyOnceScheduledAgain) {
    // The peer holds its reply to command 3 until released, so the read stream can be taken off
    // the loop before any byte arrives.
    peer.script(3, GatewayReply::ok().held());
    connect(peer.host(), peer.port());
    ASSERT_TRUE(writeEvents.waitFor(StreamEvent::CanAcceptBytes));
    ASSERT_TRUE(readEvents.waitFor(StreamEvent::OpenCompleted));
    Data frame = requestFrame(3);
    ASSERT_EQ(out->write(frame.data(), frame.size()), static_cast<long>(frame.size()));
    ASSERT_TRUE(peer.waitForHeld(1));
    in->unscheduleFromRunLoop(loop);
    peer.release();
    // Waiting until the peer has sent the reply makes the zero count below meaningful.
    ASSERT_TRUE(peer.waitForRepliesSent(1));
    // The bytes are there, but the unscheduled stream hears nothing of them.
    EXPECT_EQ(readEvents.count(StreamEvent::HasBytesAvailable), 0);
    ASSERT_TRUE(in->scheduleWithRunLoop(loop));
    EXPECT_EQ(readBytes(18).size(), 18u);
}

TEST_F(SocketStreamTest, WritesShortAndThenNothingWhileThePeerDoesNotRead) {
    // A 64 KiB receive buffer on a peer that does not read lets the 8 MiB body (8u << 20 = 8388608
    // bytes) fill the buffers, so writes go short and then would block.
    peer.setReceiveBufferSize(64 * 1024);
    peer.pauseReading();
    connect(peer.host(), peer.port());
    ASSERT_TRUE(writeEvents.waitFor(StreamEvent::CanAcceptBytes));
    Data frame = requestFrame(8, 8u << 20);
    size_t sent = 0;
    long r = 0;
    while (sent < frame.size()) {
        r = out->write(frame.data() + sent, frame.size() - sent);
        if (r <= 0) break;
        sent += static_cast<size_t>(r);
    }
    EXPECT_EQ(r, kStreamWouldBlock);
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, frame.size());
    EXPECT_FALSE(out->canAcceptBytes());

    // Once the peer reads again, the stream says it can take more, and the rest goes out.
    int told = writeEvents.count(StreamEvent::CanAcceptBytes);
    peer.resumeReading();
    while (sent < frame.size()) {
        // Each pass needs one more can-accept event than seen so far, so a write is tried only
        // after the stream has said it can take bytes; a would-block in between is allowed.
        ASSERT_TRUE(writeEvents.waitFor(StreamEvent::CanAcceptBytes, ++told));
        r = out->write(frame.data() + sent, frame.size() - sent);
        if (r > 0)
            sent += static_cast<size_t>(r);
        else
            ASSERT_EQ(r, kStreamWouldBlock);
    }
    // The longer cap leaves time for 8 MiB to cross loopback.
    ASSERT_TRUE(peer.waitForRequests(1, 60));
    EXPECT_EQ(peer.request(0).body.size(), 8u << 20);
}

TEST_F(SocketStreamTest, ClosingAStreamThatOwnsTheSocketClosesTheConnection) {
    connect(peer.host(), peer.port());
    ASSERT_TRUE(writeEvents.waitFor(StreamEvent::OpenCompleted));
    // The write stream owns the native socket, so closing it ends the connection: the peer sees
    // the close and the read stream then fails a read with -1.
    out->close();
    EXPECT_EQ(out->status(), StreamStatus::Closed);
    EXPECT_TRUE(peer.waitForClientClosed(1));
    uint8_t b;
    EXPECT_EQ(in->read(&b, 1), -1);
}

TEST_F(SocketStreamTest, WithoutOwnershipTheSocketClosesWithTheSecondStream) {
    // Here setShouldCloseNativeSocket is never called and the read stream has no client.
    createSocketStreamPair(peer.host(), peer.port(), in, out);
    out->setClient(kAllEvents, writeEvents.client());
    ASSERT_TRUE(out->open() && in->open());
    ASSERT_TRUE(out->scheduleWithRunLoop(loop) && in->scheduleWithRunLoop(loop));
    ASSERT_TRUE(writeEvents.waitFor(StreamEvent::CanAcceptBytes));
    // Closing the read stream alone leaves the connection up: the write still succeeds, and the
    // peer sees no close until the write stream closes too.
    in->close();
    Data frame = requestFrame(4);
    EXPECT_EQ(out->write(frame.data(), frame.size()), static_cast<long>(frame.size()));
    ASSERT_TRUE(peer.waitForRequests(1));
    EXPECT_EQ(peer.clientClosedCount(), 0u);
    out->close();
    EXPECT_TRUE(peer.waitForClientClosed(1));
}

// Opening and scheduling a pair is work of the loop from the moment it is asked for: the
// manual clock does not move on (past the time-outs of an exchange that is only starting)
// while the loop's thread, busy elsewhere, has not looked at the streams yet.
TEST_F(SocketStreamTest, AStreamNotYetHandledByItsLoopHoldsTheManualClock) {
    ManualClockScope manual;
    // The loop's thread is held inside a handler of its socket context, where nothing of the
    // dispatch layer counts it as busy.
    std::promise<void> entered;
    std::promise<void> gate;
    // The shared future is copied into the handler, which blocks the loop's thread until gate is
    // set.
    auto released = gate.get_future().share();
    asio::post(ioContextOf(loop), [&entered, released] {
        entered.set_value();
        released.wait();
    });
    // Waiting here makes sure the thread is inside the handler before the pair is created and
    // scheduled.
    entered.get_future().wait();
    connect(peer.host(), peer.port());
    const double before = Clock::monotonic();
    // Running the main loop with a predicate that never holds ends at the 0.2 limit and returns
    // false; the manual clock must not have moved meanwhile.
    EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, 0.2));
    EXPECT_EQ(Clock::monotonic(), before);
    // Releasing the handler lets the loop look at the streams, and the open and can-accept events
    // follow.
    gate.set_value();
    EXPECT_TRUE(writeEvents.waitFor(StreamEvent::OpenCompleted));
    EXPECT_TRUE(writeEvents.waitFor(StreamEvent::CanAcceptBytes));
}

// An empty host, port 0 or a port above 65535 leaves both pointers null; port 1 gives a pair,
// which is never scheduled here, so only open and close are checked.
TEST(SocketStreamPair, NeedsAHostAndAPort) {
    std::shared_ptr<ReadStream> in;
    std::shared_ptr<WriteStream> out;
    createSocketStreamPair("", 80, in, out);
    EXPECT_FALSE(in || out);
    createSocketStreamPair("127.0.0.1", 0, in, out);
    EXPECT_FALSE(in || out);
    createSocketStreamPair("127.0.0.1", 65536, in, out);
    EXPECT_FALSE(in || out);
    createSocketStreamPair("127.0.0.1", 1, in, out);
    EXPECT_TRUE(in && out);
    EXPECT_EQ(in->status(), StreamStatus::NotOpen);
    // open succeeds once; a second open and an open after close both fail, and close leaves the
    // status Closed.
    EXPECT_TRUE(in->open());
    EXPECT_FALSE(in->open());
    in->close();
    EXPECT_FALSE(in->open());
    EXPECT_EQ(in->status(), StreamStatus::Closed);
}
