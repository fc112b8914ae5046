// Free REST calls of the HTTP manager service, and a command switched to the REST variant,
// against the loopback HTTP peer standing for the context's REST site.

#include "CHTTPManagerService.h"

#include <gtest/gtest.h>

#include "CDictionaryObj.h"
#include "CProtocolTransformType.h"
#include "CRequestAddress.h"
#include "CServiceToolMessageManager.h"
#include "CSessionOut.h"
#include "Dispatch.h"
#include "HttpPeer.h"
#include "Json.h"
#include "ManagerTestSupport.h"

using namespace mgrtest;

namespace {

// Command number for the server-time request. One test registers it for the REST variant, and the
// fixture's destructor hands it back to the socket-stream transform so the registration does not
// carry into later tests.
constexpr int16_t kServerTime = 13969;

using RestAnswer = Answer<int32_t, Value, std::shared_ptr<NSError>>;

// Counts deliveries of the session-expiry event so the 401 test can check that exactly one
// receiver call happened.
class SessionOutReceiver : public CSessionOutDelegate {
public:
    void sessionOut() override { ++told; }
    int told = 0;
};

class CHTTPManagerServiceTest : public ManagerTest {
protected:
    // Every scripted route starts with "/rest" because of this. A free call's URI "api/orders" is
    // sent to the peer as "/rest/api/orders".
    CHTTPManagerServiceTest() { context()->setHTTPaddress(peer.baseURL() + "/rest"); }
    ~CHTTPManagerServiceTest() override {
        // This undoes the kHTTPSREST registration made by
        // ServerTimeTakesTheRestVariantOnceRegistered. Without it, later tests would still route
        // server time to the REST site instead of the socket.
        CProtocolTransformType::addTransformType(CProtocolTransformType::kSocketStream,
                                                 {kServerTime});
        // An empty weak pointer clears the session-expiry receiver so a receiver from one test is
        // not told of a 401 in another.
        CSessionOut::sessionOutDelegate(std::weak_ptr<CSessionOutDelegate>());
    }

    // Runs the manager's call on a worker (it blocks its caller) and waits for its answer.
    template <class Call>
    static void onWorker(Call call) {
        // The call is moved onto the global queue and this returns at once. The test then waits on
        // the Answer that the captured block fills.
        DispatchQueue::global()->async(std::move(call));
    }

    HttpPeer peer;
    // A fresh manager is made per test, so no state from an earlier call is shared.
    std::shared_ptr<CHTTPManagerService> manager = std::make_shared<CHTTPManagerService>();
};

TEST_F(CHTTPManagerServiceTest, FreeCallReachesTheRestSiteAndAnswersTheReplyObject) {
    // The reply envelope has error_code 0, and the test expects the block to receive only the
    // response_params object, {"n":3}.
    peer.script(
        "POST", "/rest/api/orders",
        HttpReply::ok("{\"error_code\":0,\"error_msg\":\"\",\"response_params\":{\"n\":3}}"));
    RestAnswer answer;
    // The block is made from the Answer on the test thread before the worker starts, so it exists
    // before the manager can call it.
    onWorker([&, block = answer.block()] {
        manager->HTTPRESTRequestURI("api/orders", Dictionary{{"page", 1}}, 3, block);
    });
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.get<0>(), GatewayResultCode::kSuccess);
    EXPECT_EQ(answer.get<1>(), Value(Dictionary{{"n", 3}}));
    EXPECT_FALSE(answer.get<2>());
    // The dictionary argument is sent as the JSON body, so {"page",1} arrives as {"page":1}.
    EXPECT_EQ(parseJSON(peer.request(0).bodyText()), Value(Dictionary{{"page", 1}}));
}

TEST_F(CHTTPManagerServiceTest, OfflineSendsNothing) {
    context()->update([](CContextFields& f) { f.m_bIsoffline = true; });
    RestAnswer answer;
    onWorker([&, block = answer.block()] {
        // With no body, the offline check answers kOffline through the block without sending
        // anything.
        manager->HTTPRESTRequestURI("api/orders", std::nullopt, 2, block);
    });
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.get<0>(), GatewayResultCode::kOffline);

    // The form built from objects does not even answer.
    std::atomic<bool> returned{false};
    RestAnswer silent;
    // `returned` is set after the manager returns, which shows the call finished even though its
    // block is never called.
    onWorker([&, block = silent.block()] {
        manager->HTTPRESTRequestURI("api/orders", Dictionary{{"a", 1}}, 3, block);
        returned.store(true);
    });
    {
        ExternalWork worker;
        // The main run loop is spun until the worker reports that the call returned. The assertion
        // fails if that does not happen within the limit of 60 passed to runUntil.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return returned.load(); }, 60));
    }
    EXPECT_FALSE(silent.came());
    EXPECT_EQ(peer.requestCount(), 0u);
}

TEST_F(CHTTPManagerServiceTest, BodyFromObjectsKeepsTextsNumbersAndDictionaryForms) {
    peer.script("POST", "/rest/api/save",
                HttpReply::ok("{\"error_code\":0,\"error_msg\":\"\",\"response_params\":{}}"));
    // Its form in the body is "Itemcode" and "Itemname" plus "backupfields" as null, as the
    // expected body below shows.
    auto item = std::make_shared<CDictionaryObj>();
    item->setSzItemcode("c1");
    item->setSzItemname("名称");
    // The five entries are a text, a number, an object with a form, an array and an object of
    // another kind. Only the first three reach the body.
    const Dictionary objects{{"name", "a"},
                             {"count", 5},
                             {"item", Value(item)},
                             {"list", Array{1, 2}},
                             {"unknown", Value(std::make_shared<CRequestAddress>())}};
    std::vector<std::string> entries;
    RestAnswer answer;
    onWorker([&, block = answer.block()] {
        manager->HTTPRESTRequestURI(
            "api/save", objects,
            [&](const std::string& key, const Value& passed, const Value& stored) {
                entries.push_back(key + (passed == stored ? "=" : "~"));
            },
            3, block);
    });
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.get<0>(), GatewayResultCode::kSuccess);
    EXPECT_EQ(parseJSON(peer.request(0).bodyText()),
              Value(Dictionary{{"name", "a"},
                               {"count", 5},
                               {"item", Dictionary{{"Itemcode", "c1"},
                                                   {"Itemname", "名称"},
                                                   {"backupfields", Value()}}}}));
    // Texts and numbers are stored as passed; an object by its form; what is left out is
    // reported with the value passed in.
    EXPECT_EQ(entries, (std::vector<std::string>{"name=", "count=", "item~", "list=", "unknown="}));
}

TEST_F(CHTTPManagerServiceTest, UnauthorizedIsTakenByTheSessionExpiryReceiver) {
    // A GET with no body is answered with status 401.
    peer.script("GET", "/rest/api/orders", HttpReply::status(401));
    auto receiver = std::make_shared<SessionOutReceiver>();
    CSessionOut::sessionOutDelegate(receiver);
    RestAnswer taken;
    onWorker([&, block = taken.block()] {
        manager->HTTPRESTRequestURI("api/orders", std::nullopt, 2, block);
    });
    ASSERT_TRUE(taken.wait());
    // When a receiver takes the 401, the block gets kNotCompleted instead of kUnauthorized.
    EXPECT_EQ(taken.get<0>(), GatewayResultCode::kNotCompleted);
    // The event may be delivered later on the main loop, so the loop is spun until it arrives or 5
    // runs out.
    RunLoop::main().runUntil([&] { return receiver->told > 0; }, 5);
    EXPECT_EQ(receiver->told, 1);

    // One event per registration: the next 401 reaches nobody and answers 401.
    RestAnswer untaken;
    onWorker([&, block = untaken.block()] {
        manager->HTTPRESTRequestURI("api/orders", std::nullopt, 2, block);
    });
    ASSERT_TRUE(untaken.wait());
    EXPECT_EQ(untaken.get<0>(), GatewayResultCode::kUnauthorized);
}

TEST_F(CHTTPManagerServiceTest, ServerTimeTakesTheRestVariantOnceRegistered) {
    peer.script("GET", "/rest/api/ServiceTime",
                HttpReply::ok("{\"error_code\":0,\"error_msg\":\"\","
                              "\"response_params\":{\"servicetime\":1700000000456}}"));
    // With the command registered as kHTTPSREST, getServerTime goes to the REST site instead of
    // the enterprise socket.
    CProtocolTransformType::addTransformType(CProtocolTransformType::kHTTPSREST, {kServerTime});
    auto tool = std::make_shared<CServiceToolMessageManager>();
    Answer<int32_t, int64_t, std::shared_ptr<NSError>> answer;
    onWorker([&, block = answer.block()] { tool->getServerTime(std::nullopt, block); });
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.get<0>(), GatewayResultCode::kSuccess);
    // The servicetime value from response_params is passed to the block unchanged as an int64.
    EXPECT_EQ(answer.get<1>(), 1700000000456);
    ASSERT_EQ(peer.requestCount(), 1u);
    EXPECT_EQ(peer.request(0).path, "/rest/api/ServiceTime");
    // Nothing reached the enterprise server's socket.
    EXPECT_EQ(enterprise.requestCount(), 0u);
}

}  // namespace
