// Socket channels over real TCP against the loopback gateway peer, on the manual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "CMemoryStream.h"
#include "CRequestChannelPool.h"
#include "CSocketChannel.h"
#include "Clock.h"
#include "GatewayPeer.h"
#include "HangGuard.h"
#include "TestSupport.h"

namespace {

struct SocketReport {
    uint32_t type;
    int32_t result;
    friend bool operator==(const SocketReport&, const SocketReport&) = default;
};

std::ostream& operator<<(std::ostream& os, const SocketReport& r) {
    return os << "(" << r.type << ", " << r.result << ")";
}

// The owner of a channel as the gateway service is: it records what the channel tells and
// stops the caller's wait at the result.
class ChannelOwner : public CSocketChannelDelegate {
public:
    void socketOperateResult(CSocketChannel& channel, uint32_t type, int32_t result) override {
        {
            std::lock_guard lock(m_mutex);
            m_reports.push_back({type, result});
        }
        m_changed.notify_all();
        channel.stopWaiting();
    }
    void socketChannelWillSendTotalBytes(CSocketChannel&, uint32_t count) override {
        {
            std::lock_guard lock(m_mutex);
            m_willSend.push_back(count);
        }
        m_changed.notify_all();
    }
    void socketChannelHadSendBytes(CSocketChannel&, uint32_t count) override {
        std::lock_guard lock(m_mutex);
        m_hadSend.push_back(count);
    }

    // Waits (for real, with a generous cap) for the n-th report.
    bool waitForReport(size_t n = 1) {
        std::unique_lock lock(m_mutex);
        return hangguard::waitOn(m_changed, lock, [&] { return m_reports.size() >= n; });
    }
    // Waits for the channel to start sending the payload.
    bool waitForSending() {
        std::unique_lock lock(m_mutex);
        return hangguard::waitOn(m_changed, lock, [&] { return !m_willSend.empty(); });
    }
    std::vector<SocketReport> reports() {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }
    std::vector<uint32_t> willSend() {
        std::lock_guard lock(m_mutex);
        return m_willSend;
    }
    std::vector<uint32_t> hadSend() {
        std::lock_guard lock(m_mutex);
        return m_hadSend;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<SocketReport> m_reports;
    std::vector<uint32_t> m_willSend;
    std::vector<uint32_t> m_hadSend;
};

Data socketRequestPayload(int16_t commandId, size_t bodyLength = 0) {
    return FrameWriter()
        .i16(2)
        .u8(0)
        .i16(commandId)
        .guid(PeerGuid{})
        .raw(Data(bodyLength, 7))
        .take();
}

class SocketChannelTest : public ::testing::Test {
protected:
    SocketChannelTest() { pool->startRequestRunLoop(); }
    ~SocketChannelTest() override {
        pool->stopRequestRunLoop();
        for (auto& c : made) c->closeSocket();
    }

    // Registers a channel in the pool, gives it its owner and streams and sets it up, as the
    // gateway service does.
    std::shared_ptr<CSocketChannel> channelTo(const std::string& host, int port,
                                              const Data& payload, bool longConnection = false) {
        std::shared_ptr<CSocketChannel> channel;
        bool added = pool->addRequestChannel([&] {
            channel = CSocketChannel::initWithIP(host, port);
            return channel;
        });
        EXPECT_TRUE(added);
        if (!channel) return nullptr;
        made.push_back(channel);
        channel->setDelegate(owner);
        channel->setRequest(std::make_shared<CMemoryStream>(payload));
        channel->setResponse(std::make_shared<CMemoryStream>());
        EXPECT_TRUE(longConnection ? channel->initLongConnectSocketChannel()
                                   : channel->initSocketChannel());
        return channel;
    }

    // One whole exchange: begin, wait for the report.
    SocketReport exchange(const std::shared_ptr<CSocketChannel>& channel) {
        EXPECT_TRUE(channel->beginRequest());
        EXPECT_TRUE(owner->waitForReport(++reportsSeen));
        auto reports = owner->reports();
        return reports.size() >= reportsSeen ? reports[reportsSeen - 1] : SocketReport{0, 0};
    }

    // Advances the manual clock one second at a time until a report arrives; the virtual
    // seconds it took. While data still flows each step is short in real time, so the limit
    // is generous.
    double advanceUntilReport(double limit = 7200) {
        double start = Clock::monotonic();
        while (owner->reports().size() <= reportsSeen && Clock::monotonic() - start < limit)
            Clock::advance(1);
        reportsSeen = owner->reports().size();
        return Clock::monotonic() - start;
    }

    ManualClockScope clock;
    GatewayPeer peer;
    std::shared_ptr<CRequestChannelPool> pool = std::make_shared<CRequestChannelPool>();
    std::shared_ptr<ChannelOwner> owner = std::make_shared<ChannelOwner>();
    std::vector<std::shared_ptr<CSocketChannel>> made;
    size_t reportsSeen = 0;
};

}  // namespace

TEST_F(SocketChannelTest, SendsATenBytePayloadInsideTheFrameAndReceivesTheReply) {
    Data payload = hexBytes("00 01 02 03 04 05 06 07 08 09");
    auto channel = channelTo(peer.host(), peer.port(), payload);
    EXPECT_EQ(exchange(channel), (SocketReport{6, 1}));

    GatewayRequest got = peer.request(0);
    EXPECT_EQ(got.lengthField, 14);  // 0E 00 00 00
    EXPECT_EQ(got.payload, payload);
    // The default reply: a header with error 0 and the empty message.
    EXPECT_EQ(toHex(channel->response()->data()), "02 00 00 00 00 00 00 00 00 00 00 00 00 01");
    EXPECT_EQ(channel->response()->position(), 0u);
    EXPECT_EQ(owner->willSend(), std::vector<uint32_t>{10});
    EXPECT_EQ(owner->hadSend(), std::vector<uint32_t>{10});
}

TEST_F(SocketChannelTest, SendsALargePayloadInSlicesWithProgress) {
    // Room for the whole frame on the peer's side, so that every slice is taken whole.
    peer.setReceiveBufferSize(1 << 20);
    Data payload(250000);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
    auto channel = channelTo(peer.host(), peer.port(), payload);
    EXPECT_EQ(exchange(channel), (SocketReport{6, 1}));

    GatewayRequest got = peer.request(0);
    EXPECT_EQ(toHex(FrameWriter().i32(got.lengthField).bytes()), "94 D0 03 00");
    EXPECT_EQ(got.payload, payload);
    EXPECT_EQ(owner->willSend(), std::vector<uint32_t>{250000});
    // Slices of 102400, 102400 and 45200 bytes, each reported.
    EXPECT_EQ(owner->hadSend(), (std::vector<uint32_t>{102400, 102400, 45200}));
}

TEST_F(SocketChannelTest, ARequestThatFillsTheSocketIsContinuedFromTheFirstUnsentByte) {
    // A peer that does not read until the socket is full takes the request in parts, and
    // writes that take only part of a slice.
    peer.setReceiveBufferSize(64 * 1024);
    peer.pauseReading();
    Data payload(8u << 20);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 13 + i / 7);
    auto channel = channelTo(peer.host(), peer.port(), payload);
    ASSERT_TRUE(channel->beginRequest());
    ASSERT_TRUE(owner->waitForSending());
    peer.resumeReading();
    ASSERT_TRUE(owner->waitForReport());
    EXPECT_EQ(owner->reports(), (std::vector<SocketReport>{{6, 1}}));
    EXPECT_EQ(peer.request(0).payload, payload);
    std::vector<uint32_t> sent = owner->hadSend();
    uint64_t total = 0;
    for (uint32_t n : sent) total += n;
    EXPECT_EQ(total, payload.size());
}

TEST_F(SocketChannelTest, ReassemblesAReplyArrivingInPieces) {
    Data reply = FrameWriter().i16(2).u8(0).i16(0).i32(0).string("").raw(Data(8, 0x77)).take();
    ASSERT_EQ(reply.size(), 22u);
    peer.fallback(GatewayReply::rawPayload(reply).inPieces({3, 10, 13}));
    auto channel = channelTo(peer.host(), peer.port(), hexBytes("01 02 03"));
    EXPECT_EQ(exchange(channel), (SocketReport{6, 1}));
    EXPECT_EQ(channel->response()->data(), reply);
    EXPECT_EQ(channel->response()->position(), 0u);
    // Exactly one report.
    peer.closeAllConnections();
    Clock::advance(60);
    EXPECT_EQ(owner->reports().size(), 1u);
}

TEST_F(SocketChannelTest, AStoppedPoolOpensNoSocket) {
    pool->stopRequestRunLoop();
    bool ran = false;
    EXPECT_FALSE(pool->addRequestChannel([&] {
        ran = true;
        return CSocketChannel::initWithIP(peer.host(), peer.port());
    }));
    EXPECT_FALSE(ran);

    // A channel whose pool stopped after it was set up is refused at its beginning and
    // schedules nothing.
    pool->startRequestRunLoop();
    auto channel = channelTo(peer.host(), peer.port(), socketRequestPayload(1));
    pool->stopRequestRunLoop();
    ASSERT_TRUE(owner->waitForReport());
    EXPECT_EQ(owner->reports()[0], (SocketReport{3, 30005}));
    EXPECT_FALSE(channel->beginRequest());
    Clock::advance(60);
    EXPECT_EQ(peer.connectionCount(), 0u);
    EXPECT_EQ(owner->reports().size(), 1u);
}

TEST_F(SocketChannelTest, StoppingThePoolMidReplyReportsCancelledAndClosesTheSocket) {
    peer.script(77, GatewayReply::ok().held());
    auto channel = channelTo(peer.host(), peer.port(), socketRequestPayload(77));
    ASSERT_TRUE(channel->beginRequest());
    ASSERT_TRUE(peer.waitForHeld(1));
    pool->stopRequestRunLoop();
    // The cancellation is told before the stop returns.
    EXPECT_EQ(owner->reports(), (std::vector<SocketReport>{{3, 30005}}));
    EXPECT_TRUE(pool->channels().empty());
    EXPECT_TRUE(peer.waitForClientClosed(1));
    // Whatever was still on its way is dropped.
    peer.release();
    Clock::advance(60);
    EXPECT_EQ(owner->reports().size(), 1u);
}

TEST_F(SocketChannelTest, CancellingWhileWaitingForTheReply) {
    peer.fallback(GatewayReply::never());
    auto channel = channelTo(peer.host(), peer.port(), socketRequestPayload(5));
    ASSERT_TRUE(channel->beginRequest());
    ASSERT_TRUE(peer.waitForRequests(1));
    channel->cancelRequest();
    EXPECT_EQ(owner->reports(), (std::vector<SocketReport>{{3, 30005}}));
    EXPECT_TRUE(peer.waitForClientClosed(1));
    Clock::advance(60);
    EXPECT_EQ(owner->reports().size(), 1u);
}

// The channel is closed by its owner (a logout, a replaced connection) while the exchange's
// caller waits for the reply: the caller hears the exchange ended instead of waiting for ever.
TEST_F(SocketChannelTest, ClosingWhileTheCallerWaitsEndsTheExchange) {
    peer.fallback(GatewayReply::never());
    for (bool longConnection : {false, true}) {
        SCOPED_TRACE(longConnection ? "long connection" : "one exchange");
        auto channel =
            channelTo(peer.host(), peer.port(), socketRequestPayload(5), longConnection);
        std::promise<void> returned;
        std::thread caller([&] {
            if (channel->beginRequest()) channel->waitingFinish();
            returned.set_value();
        });
        ASSERT_TRUE(peer.waitForRequests(reportsSeen + 1));
        channel->closeSocket();
        const bool ended = returned.get_future().wait_for(std::chrono::seconds(20)) ==
                           std::future_status::ready;
        EXPECT_TRUE(ended);
        if (!ended) channel->stopWaiting();
        caller.join();
        ASSERT_EQ(owner->reports().size(), ++reportsSeen);
        EXPECT_EQ(owner->reports().back(), (SocketReport{3, 30005}));
        // Closing again, with no exchange running, tells nothing more.
        channel->closeSocket();
        Clock::advance(60);
        EXPECT_EQ(owner->reports().size(), reportsSeen);
    }
}

TEST_F(SocketChannelTest, TimesOutConnectingAfterThirtySeconds) {
    UnansweredPort unanswered;
    auto channel = channelTo(unanswered.host(), unanswered.port(), socketRequestPayload(1));
    ASSERT_TRUE(channel->beginRequest());
    Clock::advance(29.5);
    EXPECT_TRUE(owner->reports().empty());
    Clock::advance(0.5);
    ASSERT_TRUE(owner->waitForReport());
    EXPECT_EQ(owner->reports(), (std::vector<SocketReport>{{7, 30012}}));
}

TEST_F(SocketChannelTest, TimesOutReceivingThirtySecondsAfterTheLastSlice) {
    peer.fallback(GatewayReply::never());
    auto channel = channelTo(peer.host(), peer.port(), socketRequestPayload(1, 300000));
    ASSERT_TRUE(channel->beginRequest());
    ASSERT_TRUE(peer.waitForRequests(1));
    Clock::advance(29.5);
    EXPECT_TRUE(owner->reports().empty());
    Clock::advance(0.5);
    ASSERT_TRUE(owner->waitForReport());
    EXPECT_EQ(owner->reports(), (std::vector<SocketReport>{{5, 30004}}));
    EXPECT_TRUE(peer.waitForClientClosed(1));
}

TEST_F(SocketChannelTest, TimesOutSendingWhenThePeerStopsReading) {
    peer.setReceiveBufferSize(64 * 1024);
    peer.pauseReading();
    auto channel = channelTo(peer.host(), peer.port(), socketRequestPayload(1, 8u << 20));
    ASSERT_TRUE(channel->beginRequest());
    // Connected and sending (the length field is out) before virtual time moves.
    ASSERT_TRUE(owner->waitForSending());
    double took = advanceUntilReport();
    EXPECT_GE(took, 30.0);
    EXPECT_EQ(owner->reports(), (std::vector<SocketReport>{{4, 30003}}));
    EXPECT_EQ(peer.requestCount(), 0u);
}

TEST_F(SocketChannelTest, APeerClosingBeforeTheWholeReplyFailsAtOnce) {
    peer.fallback(GatewayReply::ok(Data(100, 1)).truncatedAt(30));
    auto channel = channelTo(peer.host(), peer.port(), socketRequestPayload(1));
    // No virtual time passes: the failure does not wait for the receive time-out.
    EXPECT_EQ(exchange(channel), (SocketReport{3, 30002}));
}

TEST_F(SocketChannelTest, ImpossibleReplyLengthsFailAtOnce) {
    for (int32_t length : {4, 0, 3, -1, INT32_MIN, int32_t((64 << 20) + 5), INT32_MAX}) {
        peer.fallback(GatewayReply::ok().withLengthField(length));
        auto channel = channelTo(peer.host(), peer.port(), socketRequestPayload(1));
        EXPECT_EQ(exchange(channel), (SocketReport{3, 30002})) << length;
        pool->removeRequestChannel([&] { return channel; });
        channel->closeSocket();
    }
}

TEST_F(SocketChannelTest, ALongConnectionCarriesSeveralExchanges) {
    peer.script(10, GatewayReply::ok(hexBytes("01")));
    peer.script(11, GatewayReply::ok(hexBytes("02")).held());
    auto channel = channelTo(peer.host(), peer.port(), socketRequestPayload(10), true);
    // Set up once: a second set-up is refused and keeps the open connection.
    EXPECT_FALSE(channel->initLongConnectSocketChannel());

    EXPECT_EQ(exchange(channel), (SocketReport{6, 1}));
    EXPECT_EQ(channel->response()->data().back(), 0x01);
    EXPECT_TRUE(channel->endRequest());

    // The second exchange on the open connection arms no connect timer: a reply that takes
    // longer than 30 s (within the receive time-out) is still taken.
    channel->setRecvTimeout(60);
    channel->setRequest(std::make_shared<CMemoryStream>(socketRequestPayload(11)));
    channel->setResponse(std::make_shared<CMemoryStream>());
    ASSERT_TRUE(channel->beginRequest());
    ASSERT_TRUE(peer.waitForHeld(1));
    Clock::advance(45);
    EXPECT_EQ(owner->reports().size(), 1u);
    peer.release();
    ASSERT_TRUE(owner->waitForReport(2));
    EXPECT_EQ(owner->reports()[1], (SocketReport{6, 1}));
    EXPECT_EQ(channel->response()->data().back(), 0x02);
    EXPECT_TRUE(channel->endRequest());

    EXPECT_EQ(peer.connectionCount(), 1u);
    EXPECT_EQ(peer.request(1).connection, 1u);
    EXPECT_EQ(peer.request(1).sequence, 2u);

    // Once the pool has stopped, no exchange begins.
    pool->stopRequestRunLoop();
    channel->setRequest(std::make_shared<CMemoryStream>(socketRequestPayload(10)));
    EXPECT_FALSE(channel->beginRequest());
    Clock::advance(60);
    EXPECT_EQ(peer.requestCount(), 2u);
}

TEST_F(SocketChannelTest, ALongConnectionThatThePeerClosedFailsTheNextExchange) {
    auto channel = channelTo(peer.host(), peer.port(), socketRequestPayload(1), true);
    EXPECT_EQ(exchange(channel), (SocketReport{6, 1}));
    channel->endRequest();
    peer.closeAllConnections();
    channel->setRequest(std::make_shared<CMemoryStream>(socketRequestPayload(1)));
    channel->setResponse(std::make_shared<CMemoryStream>());
    SocketReport r = exchange(channel);
    EXPECT_EQ(r.type, 3u);
    EXPECT_TRUE(r.result == 30001 || r.result == 30002) << r.result;
}

TEST_F(SocketChannelTest, ANewDelegateTakesOver) {
    auto channel = channelTo(peer.host(), peer.port(), socketRequestPayload(1));
    auto other = std::make_shared<ChannelOwner>();
    channel->setDelegate(other);
    EXPECT_EQ(channel->delegate(), other);
    ASSERT_TRUE(channel->beginRequest());
    ASSERT_TRUE(other->waitForReport());
    EXPECT_EQ(other->reports(), (std::vector<SocketReport>{{6, 1}}));
    EXPECT_TRUE(owner->reports().empty());
    channel->setDelegate({});
    EXPECT_FALSE(channel->delegate());
}

TEST_F(SocketChannelTest, ASetUpThatCannotWorkIsRefused) {
    auto channel = CSocketChannel::initWithIP("", 80);
    EXPECT_FALSE(channel->initSocketChannel());
    EXPECT_DOUBLE_EQ(channel->sendTimeout(), 30.0);
    EXPECT_DOUBLE_EQ(channel->recvTimeout(), 30.0);
    // Not registered in a pool: nothing to schedule on.
    auto lone = CSocketChannel::initWithIP(peer.host(), peer.port());
    EXPECT_TRUE(lone->initSocketChannel());
    EXPECT_FALSE(lone->beginRequest());
    lone->closeSocket();
}

TEST_F(SocketChannelTest, AHostThatRefusesTheConnectionFailsTheExchange) {
    // A peer that is gone: its port refuses.
    int port;
    {
        GatewayPeer gone;
        port = gone.port();
    }
    auto channel = channelTo("127.0.0.1", port, socketRequestPayload(1));
    SocketReport r = exchange(channel);
    EXPECT_EQ(r.type, 3u);
    EXPECT_TRUE(r.result == 30001 || r.result == 30002) << r.result;
}
