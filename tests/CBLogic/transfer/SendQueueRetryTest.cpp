// How often the queue tries again, by what a failed attempt may have left at the server: an
// attempt that reached nothing of it (connection refused, a time-out while the record was
// still being written, offline, the session refused) waits in its place and is tried again
// after every retry interval for as long as it is queued, and arrives once the server serves
// again; an attempt whose record went out whole without an answer, and a refusal, are kept
// for the user after the bound (or at once). All against the loopback peers, on the manual
// clock.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "CSocketChannel.h"
#include "SendQueueTestSupport.h"

namespace {

using namespace sqtest;

// The record's bytes written in the attempt under way. Each attempt runs on an item of its
// own, which hears nobody once the previous attempt ended: the attempt log hands this to the
// item as it starts. Everything here is told on "uilockqueue", in the order it happened.
class WrittenBytes : public CSendItemDelegate {
public:
    void attemptStarted() {
        std::lock_guard lock(m_mutex);
        m_underWay = true;
        m_bytes = 0;
    }
    void attemptEnded() {
        std::lock_guard lock(m_mutex);
        m_underWay = false;
    }
    void sendItemWillSendFileNumsAtIndex(CSendItem&, int32_t, int32_t,
                                         const std::optional<std::string>&) override {
        std::lock_guard lock(m_mutex);
        m_bytes = 0;
    }
    void sendItemHadSendedBytes(CSendItem&, uint32_t bytes) override {
        std::lock_guard lock(m_mutex);
        m_bytes += bytes;
    }
    // Whether the attempt under way has written some of its record.
    bool wroteInThisAttempt() const {
        std::lock_guard lock(m_mutex);
        return m_underWay && m_bytes > 0;
    }

private:
    mutable std::mutex m_mutex;
    bool m_underWay = false;
    uint64_t m_bytes = 0;
};

// The states told, with what each failed attempt said of itself.
class AttemptLog : public CSendQueueManagerDelegate {
public:
    struct Event {
        int32_t state;
        int32_t failure;
        CSendFailure kind;
        double at;  // monotonic
    };
    explicit AttemptLog(std::shared_ptr<WrittenBytes> written = nullptr)
        : m_written(std::move(written)) {}
    void exchangeManagerSendItemStatus(CSendQueueManager&, const std::shared_ptr<CSendItem>& item,
                                       int32_t state) override {
        if (m_written) {
            if (state == kSendItemSending) {
                m_written->attemptStarted();
                item->addSendItemDelegate(m_written);
            } else if (finishes(state)) {
                m_written->attemptEnded();
            }
        }
        std::lock_guard lock(m_mutex);
        m_events.push_back({state, item->failure(), item->failureKind(), Clock::monotonic()});
    }
    std::vector<Event> events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    size_t count(int32_t state) const {
        std::lock_guard lock(m_mutex);
        return static_cast<size_t>(std::count_if(m_events.begin(), m_events.end(),
                                                 [&](const Event& e) { return e.state == state; }));
    }
    // Attempts that have ended (as far as told).
    size_t finished() const {
        std::lock_guard lock(m_mutex);
        return static_cast<size_t>(std::count_if(m_events.begin(), m_events.end(),
                                                 [](const Event& e) { return finishes(e.state); }));
    }

private:
    static bool finishes(int32_t state) {
        return state == kSendItemInterrupted || state == kSendItemFailed ||
               state == kSendItemRefused;
    }

    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
    std::shared_ptr<WrittenBytes> m_written;
};

class SendQueueRetry : public SendQueueTest {
protected:
    ~SendQueueRetry() override {
        if (m_refusing >= 0) ::close(m_refusing);
    }

    // A port that refuses connections for as long as the test lasts: bound on 127.0.0.1 and
    // never listened on. A port merely let go of could be taken meanwhile by another process
    // on the machine (and answer).
    int closedPort() {
        if (m_refusing < 0) {
            m_refusing = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            EXPECT_EQ(::bind(m_refusing, reinterpret_cast<sockaddr*>(&address), length), 0);
            EXPECT_EQ(::getsockname(m_refusing, reinterpret_cast<sockaddr*>(&address), &length),
                      0);
            m_refusingPort = ntohs(address.sin_port);
        }
        return m_refusingPort;
    }
    void setEnterprisePort(int port) {
        CContext::GetContext()->update([&](CContextFields& f) { f.m_nEport = port; });
    }

    // Runs the queue until `done`, for at most `limit` virtual seconds. While an attempt runs,
    // virtual time stands still until `peerHasIt` says the peer has what it will get of this
    // attempt; from then on the clock is moved past the channel's time-outs (the socket
    // holds virtual time while it awaits its peer, so only an explicit advance reaches them).
    bool pump(CSendQueueManager& manager, const std::function<bool()>& done, double limit,
              const std::function<bool()>& peerHasIt) {
        const double start = Clock::monotonic();
        const RealTimeBound stuck;
        while (!done()) {
            if (Clock::monotonic() - start > limit || stuck()) return false;
            if (sending(manager)) {
                // What the queue told of the attempts before this one reaches the test first:
                // `peerHasIt` judges this attempt by what it has heard of the earlier ones.
                drainNotifications(manager);
                {
                    ExternalWork peerWorks;
                    RunLoop::main().runUntil(
                        [&] { return done() || !sending(manager) || peerHasIt(); }, 600);
                }
                // A peer that answers (or closes) does so at once: the channel, which holds
                // virtual time while it awaits the peer, is given a moment to hear it before
                // the clock is moved past its time-outs.
                RunLoop::main().runUntil([&] { return done() || !sending(manager); }, 1.0);
                while (!done() && sending(manager)) {
                    if (Clock::monotonic() - start > limit || stuck()) return false;
                    Clock::advance(CSocketChannel::kConnectTimeout + 1);
                    ExternalWork channelEnds;
                    RunLoop::main().runUntil([&] { return done() || !sending(manager); }, 10);
                }
            } else {
                RunLoop::main().runUntil([&] { return done() || sending(manager); }, 1.0);
            }
        }
        return true;
    }

    std::shared_ptr<AttemptLog> attempts = std::make_shared<AttemptLog>();

private:
    int m_refusing = -1;
    int m_refusingPort = 0;
};

// The table of outcomes. `bound` is the number of attempts after which the item is kept for
// the user (state 6); 0 when it is tried again for as long as it is queued.
TEST_F(SendQueueRetry, EachOutcomeIsTriedAgainAsWhatItMayHaveLeftAtTheServerAllows) {
    struct Row {
        const char* name;
        std::function<void()> fail;   // makes every attempt end this way
        std::function<void()> serve;  // serves again (unbounded rows)
        bool bigRecord;               // a record the socket cannot take at once
        int32_t failure;              // the failed call's result (0: any)
        CSendFailure kind;
        int bound;
        size_t recordsSeen;  // records the server received by the bound (or the tries)
    };
    const int kMax = CSendQueueManager::kMaxFailures;
    const Row rows[] = {
        {"connection refused", [this] { setEnterprisePort(closedPort()); },
         [this] { setEnterprisePort(enterprise.port()); }, false, 0, CSendFailure::NothingSent, 0,
         0},
        {"time-out while the record was being written",
         [this] {
             enterprise.setReceiveBufferSize(64 * 1024);
             enterprise.pauseReading();
         },
         [this] { enterprise.resumeReading(); }, true, GatewayResultCode::kSendTimeout,
         CSendFailure::NothingSent, 0, 0},
        {"the session is not logged in",
         [this] {
             enterprise.clearScript();
             enterprise.script(
                 kRecordCommand,
                 GatewayReply::error(GatewayResultCode::kSessionExpiredErrorCode, "会话已过期"));
         },
         [this] {
             enterprise.clearScript();
             enterprise.script(kRecordCommand, GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}})));
         },
         // The server hears each record and refuses the session; it stores none.
         false, GatewayResultCode::kNotCompleted, CSendFailure::NothingSent, 0,
         static_cast<size_t>(kMax + 2)},
        {"time-out after the record went out whole",
         [this] {
             enterprise.clearScript();
             enterprise.script(kRecordCommand, GatewayReply::never());
         },
         nullptr, false, GatewayResultCode::kRecvTimeout, CSendFailure::OutcomeUnknown, kMax,
         static_cast<size_t>(kMax)},
        {"the answer cut short after the record went out whole",
         [this] {
             enterprise.clearScript();
             enterprise.script(kRecordCommand,
                               GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}})).truncatedAt(10));
         },
         nullptr, false, GatewayResultCode::kReadFailed, CSendFailure::OutcomeUnknown, kMax,
         static_cast<size_t>(kMax)},
        {"the server refuses the record (its error code: 20001)",
         [this] {
             enterprise.clearScript();
             enterprise.script(kRecordCommand, GatewayReply::error(-30001, "数据不合法"));
         },
         nullptr, false, 0, CSendFailure::Other, 1, 1},
    };

    uint8_t n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CSendQueueManager::releaseSendQueueManager();
        enterprise.clearScript();
        enterprise.script(kRecordCommand, GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}})));
        auto written = std::make_shared<WrittenBytes>();
        attempts = std::make_shared<AttemptLog>(written);
        auto manager = start();
        row.fail();
        manager->addSendQueueManagerDelegate(attempts);
        const double interval = manager->resendIntervalTime();
        const size_t recordsBefore = enterprise.requestsFor(kRecordCommand).size();

        Submission s(++n, 2);
        s.record({{"n", row.bigRecord ? std::string(8u << 20, 'x') : std::to_string(n)}});
        ASSERT_TRUE(manager->addSendItem(s.message()));
        const size_t requestsBefore = enterprise.requestCount();
        auto peerHasIt = [&] {
            // The whole record of this attempt (the time-outs after it: one more than the
            // attempts finished), or the first bytes of one the peer does not read (the send
            // time-out).
            return enterprise.requestCount() > requestsBefore + attempts->finished() ||
                   (row.bigRecord && written->wroteInThisAttempt());
        };
        auto kept = [&] {
            auto list = listOf(*manager);
            return list.size() == 1 && list[0].state == kSendItemRefused;
        };

        const int tries = row.bound > 0 ? row.bound : kMax + 2;
        ASSERT_TRUE(pump(
            *manager,
            [&] {
                return kept() || (row.bound == 0 && attempts->count(kSendItemInterrupted) >=
                                                        static_cast<size_t>(tries));
            },
            (tries + 1) * interval + 120, peerHasIt));
        drainNotifications(*manager);

        const auto events = attempts->events();
        EXPECT_EQ(attempts->count(kSendItemSending), static_cast<size_t>(tries));
        std::vector<double> starts;
        for (const auto& e : events) {
            if (e.state == kSendItemSending) starts.push_back(e.at);
            if (e.state == kSendItemInterrupted || e.state == kSendItemFailed ||
                (e.state == kSendItemRefused && row.kind != CSendFailure::Other)) {
                EXPECT_EQ(e.kind, row.kind);
                if (row.failure != 0) {
                    EXPECT_EQ(e.failure, row.failure);
                }
            }
        }
        // Tried again after the retry interval each time, never sooner.
        for (size_t i = 1; i < starts.size(); ++i)
            EXPECT_GE(starts[i] - starts[i - 1], interval - 1) << "attempt " << i + 1;
        EXPECT_EQ(enterprise.requestsFor(kRecordCommand).size() - recordsBefore, row.recordsSeen);

        if (row.bound > 0) {
            // Kept for the user: not tried again by itself.
            EXPECT_TRUE(kept());
            EXPECT_EQ(rowOf(s.id())->nReadstatus(), kSendItemRefused);
            EXPECT_EQ(manager->keptReasonOf(*s.message()), row.kind == CSendFailure::OutcomeUnknown
                                                               ? CSendKeptReason::NoAnswer
                                                               : CSendKeptReason::Refused);
            Clock::advance(3 * interval);
            RunLoop::main().runUntil([&] { return sending(*manager); }, 2);
            EXPECT_EQ(attempts->count(kSendItemSending), static_cast<size_t>(tries));
            UserOperation remove;
            manager->deleteItem(submissionGuid(n), nullptr, remove.block());
            EXPECT_TRUE(remove.wait());
        } else {
            // Waiting in its place between attempts, never kept for the user.
            EXPECT_EQ(attempts->count(kSendItemRefused), 0u);
            EXPECT_EQ(attempts->count(kSendItemFailed), 0u);
            EXPECT_EQ(rowOf(s.id())->nReadstatus(), kSendItemInterrupted);
            // The server serves again: the submission arrives once, without anyone's action.
            row.serve();
            ASSERT_TRUE(runQueue(
                *manager, [&] { return listOf(*manager).empty(); }, interval + 60));
            EXPECT_EQ(enterprise.requestsFor(kRecordCommand).size() - recordsBefore,
                      row.recordsSeen + 1);
            EXPECT_EQ(rowOf(s.id())->nReadstatus(), kSendItemSent);
        }
    }
}

// Failures that sent nothing neither count towards the bound nor clear it: two attempts
// without an answer, an outage of any length, then a third without an answer keep the item
// for the user.
TEST_F(SendQueueRetry, AnOutageBetweenAttemptsWithoutAnAnswerLeavesTheirCount) {
    enterprise.clearScript();
    enterprise.script(kRecordCommand, GatewayReply::closeConnection());
    auto manager = start();
    manager->addSendQueueManagerDelegate(attempts);
    Submission s(1, 2);
    s.record({{"n", "1"}});
    add(*manager, s);
    const double interval = manager->resendIntervalTime();
    auto attemptsMade = [&](size_t k) { return [&, k] { return attempts->count(4) >= k; }; };
    auto idle = [&] { return !sending(*manager); };
    ASSERT_TRUE(runQueue(
        *manager, [&] { return attemptsMade(2)() && idle(); }, 2 * interval + 60));
    const int port = enterprise.port();
    setEnterprisePort(closedPort());
    ASSERT_TRUE(runQueue(
        *manager, [&] { return attemptsMade(6)() && idle(); }, 5 * interval + 60));
    EXPECT_EQ(rowOf(s.id())->nReadstatus(), kSendItemInterrupted);
    setEnterprisePort(port);
    ASSERT_TRUE(runQueue(
        *manager,
        [&] {
            auto list = listOf(*manager);
            return list.size() == 1 && list[0].state == kSendItemRefused;
        },
        2 * interval + 60));
    EXPECT_EQ(attempts->count(4), 7u);
    EXPECT_EQ(enterprise.requestsFor(kRecordCommand).size(),
              static_cast<size_t>(CSendQueueManager::kMaxFailures));
    EXPECT_EQ(manager->keptReasonOf(*s.message()), CSendKeptReason::NoAnswer);
}

// Attachments go first, to the file server: one that does not get there leaves nothing of the
// submission at the server and waits for the next retry without end; the file server's refusal
// keeps the submission for the user at once.
TEST_F(SendQueueRetry, AnAttachmentThatDoesNotGetThereWaitsAndARefusedOneIsKept) {
    useFileServer();
    auto manager = start();
    manager->addSendQueueManagerDelegate(attempts);
    const double interval = manager->resendIntervalTime();
    const int filePort = files.port();
    auto setFilePort = [](int port) {
        CContext::GetContext()->update([&](CContextFields& f) { f.m_nPport = port; });
    };
    auto only = [&](int32_t state) {
        return [&, state] {
            auto list = listOf(*manager);
            return list.size() == 1 && list[0].state == state;
        };
    };

    // The file server's port refuses connections: tried again after every interval.
    setFilePort(closedPort());
    Submission s1(1, 0);
    s1.attach("p1.jpg", Data(3000, 0x31)).record({{"photo", "p1.jpg"}});
    add(*manager, s1);
    const int tries = CSendQueueManager::kMaxFailures + 2;
    ASSERT_TRUE(runQueue(
        *manager,
        [&] {
            return attempts->count(kSendItemInterrupted) >= static_cast<size_t>(tries) &&
                   !sending(*manager);
        },
        (tries + 1) * interval));
    EXPECT_EQ(attempts->count(kSendItemRefused), 0u);
    for (const auto& e : attempts->events()) {
        if (e.state == kSendItemInterrupted) {
            EXPECT_EQ(e.kind, CSendFailure::NothingSent);
        }
    }
    EXPECT_TRUE(records().empty());
    setFilePort(filePort);
    ASSERT_TRUE(runQueue(
        *manager, [&] { return listOf(*manager).empty(); }, interval + 60));
    ASSERT_EQ(records().size(), 1u);
    EXPECT_TRUE(holds(records()[0], "p1_srv.jpg"));

    // The file server refuses the attachment: kept for the user at once, the record not sent.
    files.clearScript();
    files.script(fstest::kQuery, GatewayReply::error(-1, "拒收"));
    Submission s2(2, 0);
    s2.attach("p2.jpg", Data(3000, 0x32)).record({{"photo", "p2.jpg"}});
    add(*manager, s2);
    ASSERT_TRUE(runQueue(*manager, only(kSendItemRefused)));
    EXPECT_EQ(records().size(), 1u);
    EXPECT_EQ(manager->keptReasonOf(*s2.message()), CSendKeptReason::Refused);
}

// Offline, the record's call is not made at all (10001): nothing reached the server.
TEST_F(SendQueueRetry, AnAttemptOfflineSendsNothing) {
    Submission s(1, 2);
    s.record({{"n", "1"}});
    setOffline(true);
    auto manager = std::make_shared<CSendQueueManager>();
    auto item = CSendItem::initWhthSendQueueManager(manager, s.message());
    Value output;
    EXPECT_EQ(item->sendItemProc(&output), 0);
    EXPECT_EQ(item->failure(), GatewayResultCode::kOffline);
    EXPECT_EQ(item->failureKind(), CSendFailure::NothingSent);
    EXPECT_EQ(enterprise.requestCount(), 0u);
}

}  // namespace
