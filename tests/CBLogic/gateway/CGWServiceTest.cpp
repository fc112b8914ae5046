// The gateway service over real TCP against the loopback gateway peer, on the manual clock:
// result codes, the endpoint table, the session-expiry slot, channel failures, malformed
// replies, the long connection, progress and termination.

#include "CGWService.h"

#include <gtest/gtest.h>

#include <mutex>
#include <numeric>
#include <vector>

#include "CBusinessProtocols.h"
#include "CGWServiceTestSupport.h"
#include "CProtocolTransformType.h"
#include "CRequestChannelPoolShell.h"
#include "GatewayPeer.h"
#include "NetworkActivity.h"
#include "TestSupport.h"
#include "WireObjectTesting.h"

using namespace gwtest;

namespace {

// A session-expiry slot that answers as told and counts the events.
class CountingSessionOut : public CSessionOutHandler {
public:
    // The flag fixes, for the life of the object, what responseSessionOut answers.
    explicit CountingSessionOut(bool takes) : m_takes(takes) {}
    // Each call counts, whatever the answer. Returning true takes the expiry: the session test
    // below then sees kNotCompleted with no error. Returning false leaves kServerError with the
    // error filled in.
    bool responseSessionOut() override {
        ++calls;
        return m_takes;
    }
    // The count may be bumped on the thread that runs the query and read on the test thread, so it
    // is atomic.
    std::atomic<int> calls{0};

private:
    bool m_takes;
};

// Records the progress that the service passes on.
class ProgressRecorder : public CGWServiceDelegate {
public:
    // The progress test expects exactly one such report, equal to the size of the payload the peer
    // received.
    void GWServiceWillSendTotalBytes(CGWService&, uint32_t count) override {
        // Reports may arrive on a thread other than the one that reads them, so every access to
        // the vectors holds m_mutex.
        std::lock_guard lock(m_mutex);
        m_total.push_back(count);
    }
    // Reports are appended in arrival order. The progress test expects more than one, and expects
    // their sum to equal the payload.
    void GWServiceHadSendBytes(CGWService&, uint32_t count) override {
        std::lock_guard lock(m_mutex);
        m_sent.push_back(count);
    }
    // Returns a copy, so the caller can sum or compare it without holding the lock.
    std::vector<uint32_t> total() {
        std::lock_guard lock(m_mutex);
        return m_total;
    }
    std::vector<uint32_t> sent() {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }

private:
    std::mutex m_mutex;
    std::vector<uint32_t> m_total;
    std::vector<uint32_t> m_sent;
};

// One int64 frame, the body that the server-time command reads into its output; the first test
// gets it back as Value(int64_t).
Data serverTimeBody(int64_t millis) {
    return FrameWriter().i64(millis).take();
}

// The peers gateway and enterprise and the endpoints table used below are members of
// LoopbackGatewayTest.
class CGWServiceTest : public LoopbackGatewayTest {
protected:
    // One Query2 of the request on a service bound to the peer, answered by the peer.
    template <class Request>
    CallResult query(GatewayPeer& peer, std::shared_ptr<Request> request) {
        // Binding the service to the peer's host and port makes Query2 skip the endpoint table. A
        // new service is made per call, because a bound service answers only one exchange.
        auto service = CGWService::initWithSocketChannel(peer.host(), peer.port());
        // The lambda holds shared_ptrs, so the service and request outlive the worker that runs
        // it. callOnWorker returns the result code, the out reply and the error together.
        return callOnWorker([service, request](Value* out, std::shared_ptr<NSError>* error) {
            return service->Query2(*request, out, error);
        });
    }

    // One sendProtocol of the request on a fresh service.
    template <class Request>
    CallResult send(std::shared_ptr<Request> request) {
        // An unbound service: sendProtocol picks the server for the request's command from the
        // endpoint table.
        auto service = CGWService::init();
        return callOnWorker([service, request](Value* out, std::shared_ptr<NSError>* error) {
            return service->sendProtocol(*request, out, error);
        });
    }
};

// --- Results --------------------------------------------------------------------------------

TEST_F(CGWServiceTest, ServerTimeAnswersOneWithTheReplyObject) {
    enterprise.script(kServerTime, GatewayReply::ok(serverTimeBody(1704038400123)));
    // The session id is process-wide. Its first and last bytes get distinct values, so the request
    // can show both at their places among the 16.
    _GUID session{};
    session.byte0 = 0x5a;
    session.byte15 = 0xa5;
    CProtocolBase::setProtocolSessionID(session);

    CallResult call = query(enterprise, std::make_shared<ServerTimeRequest>());
    // Reset at once, so no later test sends this session.
    CProtocolBase::setProtocolSessionID(_GUID{});

    EXPECT_EQ(call.result, GatewayResultCode::kSuccess);
    EXPECT_EQ(call.output, Value(int64_t{1704038400123}));
    EXPECT_EQ(call.error, nullptr);
    // The peer records each request it received. Here there must be exactly one, with the command
    // id, encoding and session as set above.
    ASSERT_EQ(enterprise.requestCount(), 1u);
    GatewayRequest sent = enterprise.request(0);
    EXPECT_EQ(sent.commandId, kServerTime);
    EXPECT_EQ(sent.encoding, 2);
    EXPECT_EQ(sent.session[0], 0x5a);
    EXPECT_EQ(sent.session[15], 0xa5);
}

// The payload is built by hand in the same layout as the error test further down. Only the i32
// after the command id differs: 0 here, -5 there. The first string is the message and the second
// the body.
TEST_F(CGWServiceTest, AMessageWithErrorCodeZeroIsSuccess) {
    // The reply header carries a message but error code 0.
    gateway.script(14095, GatewayReply::rawPayload(FrameWriter()
                                                       .i16(2)
                                                       .u8(0)
                                                       .i16(14095)
                                                       .i32(0)
                                                       .string("note from the server")
                                                       .string("sent")
                                                       .take()));
    // The message alone is not an error: the result is success, the body "sent" is read and no
    // NSError is made.
    CallResult call = query(gateway, std::make_shared<TextRequest>(14095));
    EXPECT_EQ(call.result, GatewayResultCode::kSuccess);
    EXPECT_EQ(call.output, Value("sent"));
    EXPECT_EQ(call.error, nullptr);
}

TEST_F(CGWServiceTest, ServerErrorAnswers20001WithTheMessageAsDomain) {
    // A header-only reply with a non-zero error code and a message.
    gateway.script(14076, GatewayReply::error(-20107, "账号或密码错误"));
    CallResult call = query(gateway, std::make_shared<TextRequest>(14076));
    // The message becomes the NSError domain and the reply's code its code; userInfo stays empty.
    EXPECT_EQ(call.result, GatewayResultCode::kServerError);
    // ASSERT rather than EXPECT, because the lines below dereference the error.
    ASSERT_NE(call.error, nullptr);
    EXPECT_EQ(call.error->domain(), "账号或密码错误");
    EXPECT_EQ(call.error->code(), -20107);
    EXPECT_TRUE(call.error->userInfo().empty());
    // A reply of the header alone leaves the out reply as the caller set it.
    EXPECT_EQ(call.output, Value("untouched"));
}

// A non-zero code (-5) does not stop the body from being read: "body" reaches the out reply, while
// the result is still kServerError and "partly" the error domain.
TEST_F(CGWServiceTest, AnErrorReplyWithABodyStillFillsTheOutReply) {
    gateway.script(
        14076,
        GatewayReply::rawPayload(
            FrameWriter().i16(2).u8(0).i16(14076).i32(-5).string("partly").string("body").take()));
    CallResult call = query(gateway, std::make_shared<TextRequest>(14076));
    EXPECT_EQ(call.result, GatewayResultCode::kServerError);
    EXPECT_EQ(call.output, Value("body"));
    ASSERT_NE(call.error, nullptr);
    EXPECT_EQ(call.error->domain(), "partly");
}

// Only an installed handler that takes the expiry changes the outcome, to kNotCompleted with no
// error. With no handler, or one that declines, the result is kServerError and the error carries
// the message and code. An installed handler is asked exactly once per call.
TEST_F(CGWServiceTest, SessionExpiryGoesThroughTheSlot) {
    struct Case {
        const char* name;
        bool hasHandler;
        bool takes;
        int32_t result;
        bool error;
    };
    const Case cases[] = {
        {"no handler", false, false, GatewayResultCode::kServerError, true},
        {"handler does not take it", true, false, GatewayResultCode::kServerError, true},
        {"handler takes it", true, true, GatewayResultCode::kNotCompleted, false},
    };
    // One script serves all three cases; each case is a new query on a new service.
    gateway.script(
        13940, GatewayReply::error(GatewayResultCode::kSessionExpiredErrorCode, "session expired"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto handler = std::make_shared<CountingSessionOut>(c.takes);
        // The slot is static and is replaced on each pass. A handler is made even when none is
        // installed, so its count of 0 can be checked.
        CGWService::setSessionOutHandler(c.hasHandler ? handler : nullptr);
        CallResult call = query(gateway, std::make_shared<TextRequest>(13940));
        EXPECT_EQ(call.result, c.result);
        EXPECT_EQ(call.error != nullptr, c.error);
        if (call.error) {
            EXPECT_EQ(call.error->domain(), "session expired");
            EXPECT_EQ(call.error->code(), GatewayResultCode::kSessionExpiredErrorCode);
        }
        EXPECT_EQ(handler->calls.load(), c.hasHandler ? 1 : 0);
    }
}

// The handler would take an expiry, but -25012 is not kSessionExpiredErrorCode, so it is never
// asked and the server error stands.
TEST_F(CGWServiceTest, OtherServerErrorsNeverAskTheSessionSlot) {
    auto handler = std::make_shared<CountingSessionOut>(true);
    CGWService::setSessionOutHandler(handler);
    gateway.script(13940, GatewayReply::error(-25012, "almost"));
    CallResult call = query(gateway, std::make_shared<TextRequest>(13940));
    EXPECT_EQ(call.result, GatewayResultCode::kServerError);
    EXPECT_EQ(handler->calls.load(), 0);
}

// The first Query2 uses up the channel bound at creation. The second answers kNotCompleted without
// touching the out reply and without a new connection: the peer still counts one connection and
// one request.
TEST_F(CGWServiceTest, ASecondQueryOnAOneShotServiceAnswers30005WithoutAConnection) {
    enterprise.script(kServerTime, GatewayReply::ok(serverTimeBody(1)));
    auto service = CGWService::initWithSocketChannel(enterprise.host(), enterprise.port());
    auto request = std::make_shared<ServerTimeRequest>();
    auto call = [service, request](Value* out, std::shared_ptr<NSError>* error) {
        return service->Query2(*request, out, error);
    };
    EXPECT_EQ(callOnWorker(call).result, GatewayResultCode::kSuccess);
    CallResult second = callOnWorker(call);
    EXPECT_EQ(second.result, GatewayResultCode::kNotCompleted);
    EXPECT_EQ(second.output, Value("untouched"));
    EXPECT_EQ(enterprise.connectionCount(), 1u);
    EXPECT_EQ(enterprise.requestCount(), 1u);
}

// --- The endpoint table ---------------------------------------------------------------------

TEST_F(CGWServiceTest, EndpointTableRoutesEachCommand) {
    // Each command is sent through an unbound service. Which peer served it shows in the output,
    // because each fallback reply names its peer.
    enum Where { Gateway, Enterprise, Nowhere };
    struct Case {
        int16_t command;
        Where where;
    };
    const Case cases[] = {
        {11836, Gateway},    {13940, Gateway},    {13955, Gateway}, {13966, Gateway},
        {14076, Gateway},    {14089, Gateway},    {14090, Gateway}, {14093, Gateway},
        {14094, Gateway},    {14095, Gateway},    {14097, Gateway}, {13886, Enterprise},
        {13969, Enterprise}, {14081, Enterprise}, {13887, Nowhere}, {14080, Nowhere},
        {14096, Nowhere},    {1, Nowhere},
    };
    // Fallbacks answer any command not scripted, so every row of the table gets a reply from
    // whichever peer it reaches.
    gateway.fallback(GatewayReply::ok(FrameWriter().string("gateway").take()));
    enterprise.fallback(GatewayReply::ok(FrameWriter().string("enterprise").take()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Counts before the call, so each row checks that exactly one more request for its command
        // reached the expected peer.
        size_t gatewayBefore = gateway.requestsFor(c.command).size();
        size_t enterpriseBefore = enterprise.requestsFor(c.command).size();
        CallResult call = send(std::make_shared<TextRequest>(c.command));
        switch (c.where) {
            case Gateway:
                EXPECT_EQ(call.result, GatewayResultCode::kSuccess);
                EXPECT_EQ(call.output, Value("gateway"));
                EXPECT_EQ(gateway.requestsFor(c.command).size(), gatewayBefore + 1);
                break;
            case Enterprise:
                EXPECT_EQ(call.result, GatewayResultCode::kSuccess);
                EXPECT_EQ(call.output, Value("enterprise"));
                EXPECT_EQ(enterprise.requestsFor(c.command).size(), enterpriseBefore + 1);
                break;
            case Nowhere:
                // Not sent: a command outside the table needs a service bound to its server.
                EXPECT_EQ(call.result, GatewayResultCode::kNotCompleted);
                EXPECT_EQ(call.output, Value("untouched"));
                break;
        }
    }
    // The 11 gateway rows and 3 enterprise rows add up to these totals. So none of the four
    // unrouted rows reached either peer.
    EXPECT_EQ(gateway.requestCount(), 11u);
    EXPECT_EQ(enterprise.requestCount(), 3u);
}

// The fixture's endpoints table is written between two calls; the second call goes to the new
// address. The original gateway and the moved peer then hold one request each.
TEST_F(CGWServiceTest, EndpointsAreReadWhenACallIsSent) {
    // Load balancing rewrites an endpoint: the next call takes the new one.
    GatewayPeer moved;
    CallResult first = send(std::make_shared<TextRequest>(kLogout));
    endpoints->gateway = CRequestAddress::initWithIP(moved.host(), moved.port());
    CallResult second = send(std::make_shared<TextRequest>(kLogout));
    EXPECT_EQ(first.result, GatewayResultCode::kSuccess);
    EXPECT_EQ(second.result, GatewayResultCode::kSuccess);
    EXPECT_EQ(gateway.requestCount(), 1u);
    EXPECT_EQ(moved.requestCount(), 1u);
}

TEST_F(CGWServiceTest, WithoutEndpointsNothingIsSent) {
    // With no provider at all, the call ends at once with kNotCompleted.
    CGWService::setEndpointProvider(nullptr);
    CallResult call = send(std::make_shared<TextRequest>(kLogout));
    EXPECT_EQ(call.result, GatewayResultCode::kNotCompleted);
    // This changes the fixture's shared table. With the enterprise entry null, the server-time
    // request, which the table sends to enterprise, is not sent either.
    endpoints->enterprise = nullptr;
    CGWService::setEndpointProvider(endpoints);
    EXPECT_EQ(send(std::make_shared<ServerTimeRequest>()).result, GatewayResultCode::kNotCompleted);
    // Neither failure opened a connection to any peer.
    EXPECT_EQ(gateway.connectionCount() + enterprise.connectionCount(), 0u);
}

TEST_F(CGWServiceTest, TransformTypesChooseTheTransport) {
    // Ids that no other test uses: registrations last for the process.
    constexpr int16_t kRest = 29001, kOther = 29002, kAfterZero = 29003;
    auto before = std::make_shared<TextRequest>(kRest);
    // An id that was never registered reads type 0.
    EXPECT_EQ(CProtocolTransformType::getTransformType(kRest), 0u);
    // kAfterZero comes after a 0 in the list and still reads 0 below. An id listed after a 0 is
    // not registered.
    CProtocolTransformType::addTransformType(1, {kRest, 0, kAfterZero});
    CProtocolTransformType::addTransformType(2, {kOther});
    EXPECT_EQ(CProtocolTransformType::getTransformType(kRest), 1u);
    EXPECT_EQ(CProtocolTransformType::getTransformType(kOther), 2u);
    EXPECT_EQ(CProtocolTransformType::getTransformType(kAfterZero), 0u);
    EXPECT_EQ(CProtocolTransformType::getTransformType(kServerTime), 0u);

    // A request keeps the type it was created with.
    EXPECT_EQ(before->transformType(), 0u);
    EXPECT_EQ(std::make_shared<TextRequest>(kRest)->transformType(), 1u);
    // Type 2 answers kNotSent; type 1, the REST type, answers kNotCompleted. Neither connects to a
    // peer.
    EXPECT_EQ(send(std::make_shared<TextRequest>(kOther)).result, GatewayResultCode::kNotSent);
    // The REST transport is not built in: such a command is not sent.
    EXPECT_EQ(send(std::make_shared<TextRequest>(kRest)).result, GatewayResultCode::kNotCompleted);
    EXPECT_EQ(gateway.connectionCount() + enterprise.connectionCount(), 0u);
}

// --- Failures -------------------------------------------------------------------------------

TEST_F(CGWServiceTest, ChannelFailuresAnswerTheirCodeWithoutAnError) {
    // Three ways the channel can fail, each answering 30002 (kReadFailed) with no NSError and the
    // out reply left as set. The reply can stop at byte 9, the peer can close without a reply, or
    // the length field can be false.
    struct Case {
        const char* name;
        GatewayReply reply;
        int32_t result;
    };
    const Case cases[] = {
        {"cut short", GatewayReply::ok(serverTimeBody(7)).truncatedAt(9), 30002},
        {"closed before answering", GatewayReply::closeConnection(), 30002},
        {"false length", GatewayReply::ok(serverTimeBody(7)).withLengthField(-8), 30002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enterprise.script(kServerTime, c.reply);
        CallResult call = query(enterprise, std::make_shared<ServerTimeRequest>());
        EXPECT_EQ(call.result, c.result);
        EXPECT_EQ(call.error, nullptr);
        EXPECT_EQ(call.output, Value("untouched"));
    }
}

// The default time-out of 30 seconds is measured on the virtual clock. A peer that reads but never
// answers gives kRecvTimeout; a port that accepts no connection gives kConnectTimeout.
TEST_F(CGWServiceTest, TimeOutsAnswerTheirCodesAfterThirtySeconds) {
    enterprise.script(kServerTime, GatewayReply::never());
    UnansweredPort silent;
    struct Case {
        const char* name;
        std::string host;
        int port;
        bool reachesPeer;
        int32_t result;
    };
    const Case cases[] = {
        {"no reply", enterprise.host(), enterprise.port(), true, GatewayResultCode::kRecvTimeout},
        {"no connection", silent.host(), silent.port(), false, GatewayResultCode::kConnectTimeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto service = CGWService::initWithSocketChannel(c.host, c.port);
        auto request = std::make_shared<ServerTimeRequest>();
        WorkerCall call([service, request](Value* out, std::shared_ptr<NSError>* error) {
            return service->Query2(*request, out, error);
        });
        // Virtual time moves only once the request has reached the peer.
        if (c.reachesPeer) {
            ASSERT_TRUE(enterprise.waitForRequests(1));
        }
        // Returns the virtual seconds that passed before the call answered. It must be at least
        // the 30-second time-out.
        double took = call.advanceUntilDone();
        EXPECT_EQ(call.outcome().result, c.result);
        EXPECT_EQ(call.outcome().output, Value("untouched"));
        EXPECT_EQ(call.outcome().error, nullptr);
        EXPECT_GE(took, 30.0);
        EXPECT_LE(took, 62.0);
    }
}

// Each malformed reply ends only its own call with kReadFailed, no error and an untouched out
// reply. A good reply afterwards still succeeds on the same path.
TEST_F(CGWServiceTest, MalformedRepliesAnswer30002AndNeverEndTheProcess) {
    struct Case {
        const char* name;
        GatewayReply reply;
    };
    const Case cases[] = {
        // A body too short for the int64 that the command reads.
        {"short body", GatewayReply::ok(hexBytes("01 02 03"))},
        // A payload too short for the reply header.
        {"short header", GatewayReply::rawPayload(hexBytes("02 00 00 91"))},
        // A message whose length runs past the end of the reply.
        {"text past the end", GatewayReply::rawPayload(FrameWriter()
                                                           .i16(2)
                                                           .u8(0)
                                                           .i16(kServerTime)
                                                           .i32(0)
                                                           .i32(1000)
                                                           .raw(hexBytes("41"))
                                                           .take())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enterprise.script(kServerTime, c.reply);
        CallResult call = query(enterprise, std::make_shared<ServerTimeRequest>());
        EXPECT_EQ(call.result, GatewayResultCode::kReadFailed);
        EXPECT_EQ(call.error, nullptr);
        EXPECT_EQ(call.output, Value("untouched"));
    }
    // The service still works afterwards.
    enterprise.script(kServerTime, GatewayReply::ok(serverTimeBody(5)));
    EXPECT_EQ(query(enterprise, std::make_shared<ServerTimeRequest>()).result,
              GatewayResultCode::kSuccess);
}

// The data-source operation, noting how far the reading of its reply went.
class MeasuredOptDataSource : public COptDataSource {
public:
    MeasuredOptDataSource() : COptDataSource(1, nullptr) {}
    // Wraps the base reader. The Note's destructor records the stream's position and length when
    // readOutput leaves, whether it returns or leaves by an exception.
    void readOutput(CProtocolStream& stream, Value& output) override {
        struct Note {
            CProtocolStream& stream;
            MeasuredOptDataSource& request;
            ~Note() {
                request.bytesRead = stream.bytesRead();
                request.replyLength = stream.length();
            }
        } note{stream, *this};
        COptDataSource::readOutput(stream, output);
    }
    // Written on the worker that reads the reply, read after the call has answered.
    uint64_t bytesRead = 0;
    uint32_t replyLength = 0;
};

// The bound checked here is that at most 8 times the stream's length is read. For a body of about
// 900 bytes, an unbounded read would cost above 450000 bytes, while this one must stay near 8 KB.
TEST_F(CGWServiceTest, AReplyWhoseListsOverlapAnswers30002AfterBoundedWork) {
    // A data item whose back-up lists overlap (see overlappingEnvelopes): without a bound,
    // reading this reply of under 1 KB would pass over hundreds of times its length.
    const auto chain =
        wiretest::overlappingEnvelopes(wiretest::HexBody().str("").str("").data({}).str(""), 20);
    // Guards the case itself: the built chain must really be expensive to read without a bound.
    ASSERT_GT(chain.readCost, 500 * chain.bytes.size());
    enterprise.script(COptDataSource::kCommandID, GatewayReply::ok(chain.bytes));
    auto request = std::make_shared<MeasuredOptDataSource>();
    CallResult call = query(enterprise, request);
    EXPECT_EQ(call.result, GatewayResultCode::kReadFailed);
    EXPECT_EQ(call.error, nullptr);
    EXPECT_EQ(call.output, Value("untouched"));
    // The stream is longer than the scripted body, so the 8× bound is taken against the whole
    // stream.
    EXPECT_GT(request->replyLength, chain.bytes.size());
    EXPECT_LE(request->bytesRead, 8 * uint64_t{request->replyLength});
}

TEST_F(CGWServiceTest, AStoppedPoolAnswersAtOnceWithoutASocket) {
    // With the pool's run loop stopped, every entry point answers at once on the test thread. The
    // calls need no worker, and null out and error pointers are passed.
    CRequestChannelPoolShell::stopRequestRunLoop();
    auto request = std::make_shared<ServerTimeRequest>();
    auto bound = CGWService::initWithSocketChannel(enterprise.host(), enterprise.port());
    EXPECT_EQ(bound->Query2(*request, nullptr, nullptr), GatewayResultCode::kNotCompleted);
    auto fresh = CGWService::init();
    EXPECT_EQ(fresh->sendProtocol(*request, nullptr, nullptr), GatewayResultCode::kNotCompleted);
    auto longConnection = CGWService::init();
    EXPECT_FALSE(
        longConnection->createLongConnectSocketChannel(enterprise.host(), enterprise.port()));
    EXPECT_EQ(longConnection->longConnectSendProtocol(*request, nullptr, nullptr),
              GatewayResultCode::kNotSent);
    // Closing a long connection that never opened is called here too, before the check that no
    // socket reached the peer.
    longConnection->closeLongConnectSocketChannel();
    EXPECT_EQ(enterprise.connectionCount(), 0u);
}

TEST_F(CGWServiceTest, TerminateEndsTheExchangeInProgressWith30005) {
    // held() makes the peer take the request and keep its reply back until release(), so the
    // exchange stays in progress.
    enterprise.script(kServerTime, GatewayReply::ok(serverTimeBody(9)).held());
    auto service = CGWService::initWithSocketChannel(enterprise.host(), enterprise.port());
    auto request = std::make_shared<ServerTimeRequest>();
    WorkerCall call([service, request](Value* out, std::shared_ptr<NSError>* error) {
        return service->Query2(*request, out, error);
    });
    ASSERT_TRUE(enterprise.waitForHeld(1));
    EXPECT_TRUE(service->bRequesting());
    // terminateService returns true, and the waiting Query2 then ends with kNotCompleted.
    // bRequesting goes back to false.
    EXPECT_TRUE(service->terminateService());
    CallResult outcome = call.wait();
    EXPECT_EQ(outcome.result, GatewayResultCode::kNotCompleted);
    EXPECT_EQ(outcome.output, Value("untouched"));
    EXPECT_FALSE(service->bRequesting());
    // Lets the peer finish its held reply after the client has already given up.
    enterprise.release();
}

TEST_F(CGWServiceTest, ATerminatedServiceDoesNotBeginItsExchange) {
    auto service = CGWService::initWithSocketChannel(enterprise.host(), enterprise.port());
    // Terminating before any exchange makes the later Query2 answer kNotCompleted without sending
    // anything.
    EXPECT_TRUE(service->terminateService());
    auto request = std::make_shared<ServerTimeRequest>();
    CallResult call = callOnWorker([service, request](Value* out, std::shared_ptr<NSError>* e) {
        return service->Query2(*request, out, e);
    });
    EXPECT_EQ(call.result, GatewayResultCode::kNotCompleted);
    EXPECT_EQ(enterprise.requestCount(), 0u);
}

// --- Progress and the activity indicator ----------------------------------------------------

TEST_F(CGWServiceTest, ProgressReachesTheDelegate) {
    // 300000 bytes, so the send spans several progress reports; the test checks for more than one.
    const std::string big(300000, 'x');
    gateway.script(14095, GatewayReply::ok(FrameWriter().string("ok").take()));
    auto recorder = std::make_shared<ProgressRecorder>();
    auto service = CGWService::initWithSocketChannel(gateway.host(), gateway.port());
    service->setDelegate(recorder);
    auto request = std::make_shared<TextRequest>(14095, big);
    CallResult call = callOnWorker([service, request](Value* out, std::shared_ptr<NSError>* e) {
        return service->Query2(*request, out, e);
    });
    ASSERT_EQ(call.result, GatewayResultCode::kSuccess);
    ASSERT_EQ(gateway.requestCount(), 1u);
    // The payload size as the peer received it, the figure that both kinds of report must match.
    const uint32_t payload = static_cast<uint32_t>(gateway.request(0).payload.size());
    // The report of the reply may overtake the last progress report; wait for them.
    ASSERT_TRUE(RunLoop::main().runUntil([&] {
        auto sent = recorder->sent();
        return std::accumulate(sent.begin(), sent.end(), 0u) >= payload;
    }));
    // Exactly one total report, with the whole payload as its value.
    EXPECT_EQ(recorder->total(), std::vector<uint32_t>{payload});
    auto sent = recorder->sent();
    EXPECT_EQ(std::accumulate(sent.begin(), sent.end(), 0u), payload);
    EXPECT_GT(sent.size(), 1u);
}

TEST_F(CGWServiceTest, TheActivityIndicatorShowsWhileACallRuns) {
    // Taken first, since other work in the process may already hold the indicator.
    const int before = NetworkActivity::count();
    // The held reply keeps the call in flight while the indicator is checked.
    enterprise.script(kServerTime, GatewayReply::ok(serverTimeBody(3)).held());
    auto service = CGWService::init();
    auto request = std::make_shared<ServerTimeRequest>();
    WorkerCall call([service, request](Value* out, std::shared_ptr<NSError>* error) {
        return service->sendProtocol(*request, out, error);
    });
    ASSERT_TRUE(enterprise.waitForHeld(1));
    EXPECT_GT(NetworkActivity::count(), before);
    EXPECT_TRUE(NetworkActivity::isVisible());
    enterprise.release();
    EXPECT_EQ(call.wait().result, GatewayResultCode::kSuccess);
    // Once the call has answered, the count is back where it started.
    EXPECT_EQ(NetworkActivity::count(), before);
}

// --- The long connection --------------------------------------------------------------------

TEST_F(CGWServiceTest, TheLongConnectionCarriesSeveralExchanges) {
    GatewayPeer files;
    // Each reply names the request's sequence number, so "chunk 1" and "chunk 2" show that two
    // exchanges ran in turn.
    files.fallback([](const GatewayRequest& r) {
        return GatewayReply::ok(FrameWriter().string("chunk " + std::to_string(r.sequence)).take());
    });
    auto service = CGWService::init();
    ASSERT_TRUE(service->createLongConnectSocketChannel(files.host(), files.port()));
    // A second opening keeps the open one.
    EXPECT_FALSE(service->createLongConnectSocketChannel(gateway.host(), gateway.port()));

    auto request = std::make_shared<TextRequest>(14040);
    auto call = [service, request](Value* out, std::shared_ptr<NSError>* e) {
        return service->longConnectSendProtocol(*request, out, e);
    };
    CallResult first = callOnWorker(call);
    CallResult second = callOnWorker(call);
    EXPECT_EQ(first.result, GatewayResultCode::kSuccess);
    EXPECT_EQ(first.output, Value("chunk 1"));
    EXPECT_EQ(second.result, GatewayResultCode::kSuccess);
    EXPECT_EQ(second.output, Value("chunk 2"));
    // Both exchanges went over the one connection.
    EXPECT_EQ(files.connectionCount(), 1u);
    EXPECT_EQ(gateway.connectionCount(), 0u);

    service->closeLongConnectSocketChannel();
    EXPECT_TRUE(files.waitForClientClosed(1));
    // After closing, a send on the long connection answers kNotSent.
    EXPECT_EQ(callOnWorker(call).result, GatewayResultCode::kNotSent);
}

// A service that goes while its long connection is open takes the connection with it: the
// server sees it closed and the pool no longer holds its channel.
TEST_F(CGWServiceTest, ALongConnectionLeftOpenIsClosedWithItsService) {
    GatewayPeer files;
    files.fallback(GatewayReply::ok(FrameWriter().string("chunk").take()));
    auto service = CGWService::init();
    ASSERT_TRUE(service->createLongConnectSocketChannel(files.host(), files.port()));
    auto request = std::make_shared<TextRequest>(14040);
    CallResult first = callOnWorker([service, request](Value* out, std::shared_ptr<NSError>* e) {
        return service->longConnectSendProtocol(*request, out, e);
    });
    EXPECT_EQ(first.result, GatewayResultCode::kSuccess);
    EXPECT_EQ(files.openConnectionCount(), 1u);
    EXPECT_EQ(CRequestChannelPoolShell::requestChannelPool()->channels().size(), 1u);

    // Releasing the test's reference ends the service. The peer then sees its client close, and
    // the pool holds no channel.
    service.reset();
    EXPECT_TRUE(files.waitForClientClosed(1));
    EXPECT_TRUE(CRequestChannelPoolShell::requestChannelPool()->channels().empty());
}

// A long connection that can carry no more exchanges is replaced by a new one to the same
// server for the next exchange: after a failed exchange, and after the server closed it
// between two exchanges.
TEST_F(CGWServiceTest, TheNextExchangeOnABrokenLongConnectionOpensANewOne) {
    struct Case {
        const char* name;
        std::vector<GatewayReply> replies;
        int32_t first;
        bool serverCloses;
    };
    const GatewayReply chunk = GatewayReply::ok(FrameWriter().string("again").take());
    // In the first case the peer closes instead of answering the first exchange, then answers
    // "again". In the second case the first exchange succeeds and the peer drops every connection
    // before the next one.
    const std::vector<Case> cases = {
        {"the first exchange failed",
         {GatewayReply::closeConnection(), chunk},
         GatewayResultCode::kReadFailed,
         false},
        {"the server closed it between exchanges", {chunk}, GatewayResultCode::kSuccess, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GatewayPeer files;
        // A list of replies is used in order, one per request.
        files.script(14040, c.replies);
        auto service = CGWService::init();
        auto request = std::make_shared<TextRequest>(14040);
        auto call = [service, request](Value* out, std::shared_ptr<NSError>* e) {
            return service->longConnectSendProtocol(*request, out, e);
        };
        ASSERT_TRUE(service->createLongConnectSocketChannel(files.host(), files.port()));
        EXPECT_EQ(callOnWorker(call).result, c.first);
        if (c.serverCloses) files.closeAllConnections();

        CallResult next = callOnWorker(call);
        EXPECT_EQ(next.result, GatewayResultCode::kSuccess);
        EXPECT_EQ(next.output, Value("again"));
        // The next exchange ran on a second connection, numbered 2 by the peer.
        EXPECT_EQ(files.connectionCount(), 2u);
        ASSERT_EQ(files.requestCount(), 2u);
        EXPECT_EQ(files.request(1).connection, 2u);
        // The broken connection was let go, and only one channel is in the pool.
        EXPECT_TRUE(files.waitFor([&] { return files.openConnectionCount() == 1; }));
        EXPECT_EQ(CRequestChannelPoolShell::requestChannelPool()->channels().size(), 1u);
        // Closed on each pass, so the pool is empty for the next case.
        service->closeLongConnectSocketChannel();
    }
}

TEST_F(CGWServiceTest, ALongConnectionToAServerThatIsGoneAnswersTheFailureOfEachNewConnection) {
    auto request = std::make_shared<TextRequest>(14040);
    auto service = CGWService::init();
    auto call = [service, request](Value* out, std::shared_ptr<NSError>* e) {
        return service->longConnectSendProtocol(*request, out, e);
    };

    // A server that no longer listens refuses the new connection at once.
    auto files = std::make_unique<GatewayPeer>();
    ASSERT_TRUE(service->createLongConnectSocketChannel(files->host(), files->port()));
    // One exchange succeeds before the peer is destroyed.
    EXPECT_EQ(callOnWorker(call).result, GatewayResultCode::kSuccess);
    files.reset();
    // Each later exchange tries a new connection and fails. Either the write or the read code is
    // accepted.
    for (int i = 0; i < 2; ++i) {
        int32_t result = callOnWorker(call).result;
        EXPECT_TRUE(result == GatewayResultCode::kWriteFailed ||
                    result == GatewayResultCode::kReadFailed)
            << result;
    }
    service->closeLongConnectSocketChannel();

    // A server that does not answer: each exchange tries a new connection, which times out.
    UnansweredPort unanswered;
    // Opening answers true even though this port never accepts a connection.
    ASSERT_TRUE(service->createLongConnectSocketChannel(unanswered.host(), unanswered.port()));
    for (int i = 0; i < 2; ++i) {
        WorkerCall exchange(call);
        // Each exchange times out after exactly 30 virtual seconds with kConnectTimeout, once per
        // exchange.
        EXPECT_DOUBLE_EQ(exchange.advanceUntilDone(), 30.0);
        EXPECT_EQ(exchange.outcome().result, GatewayResultCode::kConnectTimeout);
    }
    service->closeLongConnectSocketChannel();
}

TEST_F(CGWServiceTest, ALongConnectionCarriesAThousandExchangesAndNothingGrows) {
    GatewayPeer files;
    // A log limit of 0 keeps the peer from storing requests, so requests() is empty while
    // requestCount still reaches 1000.
    files.setRequestLogLimit(0);
    files.fallback(GatewayReply::ok(FrameWriter().string("chunk").take()));
    auto service = CGWService::init();
    ASSERT_TRUE(service->createLongConnectSocketChannel(files.host(), files.port()));
    auto request = std::make_shared<TextRequest>(14040);
    CallResult run = callOnWorker([service, request](Value* out, std::shared_ptr<NSError>* e) {
        // All 1000 exchanges run on one worker, and the loop returns the first failure's code.
        for (int i = 0; i < 1000; ++i) {
            int32_t result = service->longConnectSendProtocol(*request, out, e);
            if (result != GatewayResultCode::kSuccess) return result;
        }
        return GatewayResultCode::kSuccess;
    });
    EXPECT_EQ(run.result, GatewayResultCode::kSuccess);
    // The out reply holds the last exchange's body.
    EXPECT_EQ(run.output, Value("chunk"));
    EXPECT_EQ(files.requestCount(), 1000u);
    // The peer's count of sent replies can lag behind the client's last read, so it is waited for.
    EXPECT_TRUE(files.waitForRepliesSent(1000));
    EXPECT_EQ(files.repliesSent(), 1000u);
    EXPECT_TRUE(files.requests().empty());
    // One connection, still open, and one pool channel after 1000 exchanges: neither connections
    // nor channels grow.
    EXPECT_EQ(files.connectionCount(), 1u);
    EXPECT_EQ(files.openConnectionCount(), 1u);
    EXPECT_EQ(CRequestChannelPoolShell::requestChannelPool()->channels().size(), 1u);
    service->closeLongConnectSocketChannel();
    EXPECT_TRUE(files.waitForClientClosed(1));
}

}  // namespace
