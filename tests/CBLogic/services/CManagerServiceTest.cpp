// The manager base: one exchange at a time per manager, termination reaching the socket of
// the exchange in progress, auxiliary managers, the steps of a business operation.

#include "CManagerService.h"

#include <gtest/gtest.h>

#include <atomic>

#include "CSystemMessageManager.h"
#include "CUserManager.h"
#include "Dispatch.h"
#include "ManagerTestSupport.h"

using namespace mgrtest;

namespace {

// A manager whose operations are written by the test.
class ProbeManager : public CManagerService {
public:
    using CManagerService::businessExchange;
    using CManagerService::Endpoint;
    using CManagerService::ExchangeSteps;
};

// ManagerTest provides the `gateway` and `enterprise` loopback servers whose request counts these
// tests check. Both helpers ask for certificates with argument 7 and keep only the result code.
class CManagerServiceTest : public ManagerTest {
protected:
    // The certificate query of `manager` on a worker; its code arrives in the answer.
    static Answer<int32_t> certificatesOnWorker(const std::shared_ptr<CSystemMessageManager>& m) {
        Answer<int32_t> answer;
        DispatchQueue::global()->async([m, done = answer.block()] {
            std::optional<ObjectArray<CCertificateObj>> list;
            std::shared_ptr<NSError> error;
            done(m->GetCertificates(7, &list, &error));
        });
        return answer;
    }
    // Runs on the calling thread, so inside a serviceWith callback it meets the exchange already
    // bound there.
    static int32_t certificates(CSystemMessageManager& m) {
        std::optional<ObjectArray<CCertificateObj>> list;
        std::shared_ptr<NSError> error;
        return m.GetCertificates(7, &list, &error);
    }
};

// While the outer serviceWith callback runs, the nested serviceWith returns false without running
// its callback, the certificate query gives kNotCompleted, and the version check from another
// thread gives kNotCompleted. None of them reaches either server.
TEST_F(CManagerServiceTest, AnExchangeNestedInAnotherDoesNotRun) {
    auto manager = std::make_shared<CSystemMessageManager>();
    bool innerRan = false;
    bool innerAnswer = true;
    int32_t nested = -1;
    Answer<int32_t, std::shared_ptr<CUpdateSoftwareObj>, std::shared_ptr<NSError>> concurrent;
    EXPECT_TRUE(manager->serviceWith(gateway.host(), gateway.port(), [&](CGWService&) {
        innerAnswer = manager->serviceWith(gateway.host(), gateway.port(),
                                           [&](CGWService&) { innerRan = true; });
        nested = certificates(*manager);
        // The same manager's version check on another thread while this exchange is bound.
        manager->CheckVersionAsyncComplete(concurrent.block());
        // Waiting here, inside the callback, shows the concurrent check is answered while the
        // exchange is still bound rather than queued behind it.
        EXPECT_TRUE(concurrent.wait());
    }));
    EXPECT_FALSE(innerAnswer);
    EXPECT_FALSE(innerRan);
    // Not the 0 of "nothing sent", which the login would read as "nothing to do".
    EXPECT_EQ(nested, GatewayResultCode::kNotCompleted);
    EXPECT_EQ(concurrent.get<0>(), GatewayResultCode::kNotCompleted);
    EXPECT_EQ(enterprise.requestCount(), 0u);
    // The outer callback sends nothing itself, so zero on both servers shows the refused calls
    // sent nothing either.
    EXPECT_EQ(gateway.requestCount(), 0u);

    // Once the outer exchange is over the manager exchanges again.
    EXPECT_EQ(certificates(*manager), GatewayResultCode::kSuccess);
    // Exactly one request means the refused attempt was not queued and sent later.
    EXPECT_EQ(enterprise.requestsFor(kGetCertificates).size(), 1u);
}

// Who hears an exchange's byte reports, set on the manager: the service serviceWith binds
// for the exchange tells it, and the exchange still runs (asking `service` for its delegate
// would have bound the lasting one).
TEST_F(CManagerServiceTest, TheServiceDelegateHearsTheBytesOfEachBoundExchange) {
    // `total` keeps the last announced size and `sent` adds up progress reports; both are atomics
    // because reports may come from the exchange's thread.
    struct Bytes : CGWServiceDelegate {
        std::atomic<uint64_t> total{0}, sent{0};
        void GWServiceWillSendTotalBytes(CGWService&, uint32_t count) override { total = count; }
        void GWServiceHadSendBytes(CGWService&, uint32_t count) override { sent += count; }
    };
    auto bytes = std::make_shared<Bytes>();
    auto manager = std::make_shared<CSystemMessageManager>();
    manager->setServiceDelegate(bytes);
    // Two rounds show the delegate is given to each newly bound exchange, not only the first. The
    // counters are reset so round 2's numbers come from its own exchange.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        bytes->total = 0;
        bytes->sent = 0;
        EXPECT_EQ(certificates(*manager), GatewayResultCode::kSuccess);
        EXPECT_EQ(enterprise.requestsFor(kGetCertificates).size(), static_cast<size_t>(round));
        EXPECT_GT(bytes->total.load(), 0u);
        EXPECT_GE(bytes->sent.load(), bytes->total.load());
    }
}

TEST_F(CManagerServiceTest, ASecondExchangeWhileOneRunsAnswers30005) {
    // The held reply keeps the first exchange open until release(); waitForHeld(1) makes sure it
    // is bound before the second calls run.
    enterprise.script(kGetCertificates, GatewayReply::ok().held());
    auto manager = std::make_shared<CSystemMessageManager>();
    Answer<int32_t> first = certificatesOnWorker(manager);
    ASSERT_TRUE(enterprise.waitForHeld(1));

    EXPECT_EQ(certificates(*manager), GatewayResultCode::kNotCompleted);
    Answer<int32_t, std::shared_ptr<CUpdateSoftwareObj>, std::shared_ptr<NSError>> version;
    manager->CheckVersionAsyncComplete(version.block());
    ASSERT_TRUE(version.wait());
    EXPECT_EQ(version.get<0>(), GatewayResultCode::kNotCompleted);

    // After release the first exchange succeeds. One enterprise request in all shows the two
    // refused calls sent nothing.
    enterprise.release();
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(first.get<0>(), GatewayResultCode::kSuccess);
    EXPECT_EQ(enterprise.requestCount(), 1u);
    EXPECT_EQ(gateway.requestCount(), 0u);
}

// Once service() has made the lasting service, it returns the same object every time, serviceWith
// is refused, and certificate queries give kNotCompleted.
TEST_F(CManagerServiceTest, AfterServiceTheManagerNeverBindsAnotherExchange) {
    auto manager = std::make_shared<CSystemMessageManager>();
    auto lasting = manager->service();
    ASSERT_NE(lasting, nullptr);
    EXPECT_EQ(manager->service(), lasting);

    bool ran = false;
    EXPECT_FALSE(manager->serviceWith(enterprise.host(), enterprise.port(),
                                      [&](CGWService&) { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(certificates(*manager), GatewayResultCode::kNotCompleted);
    EXPECT_EQ(enterprise.requestCount(), 0u);

    // The lasting service carries the operations that choose their endpoint by command.
    gateway.script(kCheckVersion, GatewayReply::ok(updateReply({.enforce = 0, .build = 230})));
    Answer<int32_t, std::shared_ptr<CUpdateSoftwareObj>, std::shared_ptr<NSError>> version;
    manager->CheckVersionAsyncComplete(version.block());
    ASSERT_TRUE(version.wait());
    EXPECT_EQ(version.get<0>(), GatewayResultCode::kSuccess);
    EXPECT_EQ(manager->service(), lasting);
}

// GetUserInfo is accepted at once and answers later through its block. Terminating while the reply
// is held ends it with kNotCompleted and no info, closes the client socket, and stores no user
// info.
TEST_F(CManagerServiceTest, TerminatingEndsTheExchangeInProgressWithTheChannelsCode) {
    gateway.script(kGetUserInfo, GatewayReply::ok(userInfoReply(kUser, "张三")).held());
    auto manager = std::make_shared<CUserManager>();
    Answer<int32_t, std::shared_ptr<CUserinfoObj>, std::shared_ptr<NSError>> info;
    ASSERT_EQ(manager->GetUserInfo(false, false, info.block()),
              CDataOperationManager::kRequestAccepted);
    ASSERT_TRUE(gateway.waitForHeld(1));

    EXPECT_TRUE(manager->terminateService());
    ASSERT_TRUE(info.wait());
    EXPECT_EQ(info.get<0>(), GatewayResultCode::kNotCompleted);
    EXPECT_EQ(info.get<1>(), nullptr);
    EXPECT_TRUE(gateway.waitForClientClosed(1));
    EXPECT_FALSE(manager->IsUserInfoExist());

    // Terminated for good: the next request is refused and its block never called.
    Answer<int32_t, std::shared_ptr<CUserinfoObj>, std::shared_ptr<NSError>> refused;
    EXPECT_EQ(manager->GetUserInfo(false, false, refused.block()),
              CDataOperationManager::kRequestRefused);
    // Running the main loop for 1 gives a stray block time to arrive, so `came()` being false
    // means the refused request is never answered.
    RunLoop::main().runFor(1);
    EXPECT_FALSE(refused.came());
}

// With nothing bound, terminating still answers true and sets the manager to reject requests. This
// also holds for a manager holding a lasting service.
TEST_F(CManagerServiceTest, TerminatingWithNothingBoundAnswersYes) {
    auto manager = std::make_shared<CUserManager>();
    EXPECT_TRUE(manager->terminateService());
    EXPECT_TRUE(manager->isRejectRequest());
    auto lasting = std::make_shared<CSystemMessageManager>();
    lasting->service();
    EXPECT_TRUE(lasting->terminateService());
}

// An auxiliary manager is refused for a null or already terminated creator. Otherwise it is
// attached to the creator, so terminating the creator ends the auxiliary's exchange in progress
// with kNotCompleted and makes it reject requests.
TEST_F(CManagerServiceTest, AuxiliaryManagersFollowTheirCreator) {
    std::weak_ptr<CManagerServiceDelegate> noDelegate;
    EXPECT_EQ(CManagerService::initWithManagerServiceDelegate<CUserManager>(noDelegate, nullptr),
              nullptr);
    auto terminated = std::make_shared<CUserManager>();
    terminated->terminateService();
    EXPECT_EQ(CManagerService::initWithManagerServiceDelegate<CUserManager>(noDelegate, terminated),
              nullptr);

    gateway.script(kGetUserInfo, GatewayReply::ok(userInfoReply(kUser, "张三")).held());
    auto creator = std::make_shared<CSystemMessageManager>();
    auto aux = CManagerService::initWithManagerServiceDelegate<CUserManager>(noDelegate, creator);
    ASSERT_NE(aux, nullptr);
    Answer<int32_t, std::shared_ptr<CUserinfoObj>, std::shared_ptr<NSError>> info;
    aux->GetUserInfo(false, false, info.block());
    ASSERT_TRUE(gateway.waitForHeld(1));

    EXPECT_TRUE(creator->terminateService());
    ASSERT_TRUE(info.wait());
    EXPECT_EQ(info.get<0>(), GatewayResultCode::kNotCompleted);
    EXPECT_TRUE(aux->isRejectRequest());

    // Detaching lets an auxiliary manager go before its creator ends.
    auto creator2 = std::make_shared<CSystemMessageManager>();
    auto aux2 = CManagerService::initWithManagerServiceDelegate<CUserManager>(noDelegate, creator2);
    ASSERT_NE(aux2, nullptr);
    EXPECT_EQ(creator2->attachedDataOperationManagers().size(), 1u);
    creator2->detachManagerService(aux2);
    // Detaching a null manager changes nothing; the list is empty only because aux2 was removed.
    creator2->detachManagerService(nullptr);
    EXPECT_TRUE(creator2->attachedDataOperationManagers().empty());
    creator2->terminateService();
    EXPECT_FALSE(aux2->isRejectRequest());
}

// Traced cases: offline with the offline test returns kOffline without calling the body, so 0
// requests. Offline without that test runs the body and succeeds. A termination inside the body is
// caught only by the late test, giving kNotCompleted after the request was already sent.
TEST_F(CManagerServiceTest, TheStepsOfABusinessOperation) {
    struct Case {
        const char* name;
        bool offline;
        bool offlineTest;
        bool lateTest;
        bool terminateMeanwhile;
        int32_t expected;
        size_t requests;
    };
    const Case cases[] = {
        {"offline, tested", true, true, false, false, GatewayResultCode::kOffline, 0},
        {"offline, not tested", true, false, false, false, GatewayResultCode::kSuccess, 1},
        {"online", false, true, false, false, GatewayResultCode::kSuccess, 1},
        {"terminated meanwhile, late test", false, true, true, true,
         GatewayResultCode::kNotCompleted, 1},
        {"terminated meanwhile, no late test", false, true, false, true,
         GatewayResultCode::kSuccess, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts add up across the cases of this one test, so each case is measured from its own
        // starting count.
        const size_t before = enterprise.requestCount();
        context()->setM_bIsoffline(c.offline);
        // A fresh manager per case, since the terminate cases leave theirs terminated.
        auto manager = std::make_shared<ProbeManager>();
        const int32_t result =
            manager->businessExchange({.endpoint = ProbeManager::Endpoint::EnterpriseServer,
                                       .offlineTest = c.offlineTest,
                                       .lateTest = c.lateTest},
                                      [&](CGWService& service, const CContextFields& f) {
                                          EXPECT_EQ(f.m_nUsernumber, kUser);
                                          std::optional<ObjectArray<CCertificateObj>> list;
                                          std::shared_ptr<NSError> error;
                                          const int32_t code = service.GetCertificates(
                                              f.m_sessionid, f.m_nUsernumber, 7, &list, &error);
                                          // Terminating after the request is sent puts the
                                          // termination between the send and the late check.
                                          if (c.terminateMeanwhile) manager->terminateService();
                                          return code;
                                      });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(enterprise.requestCount() - before, c.requests);
    }

    // Without a context there is no endpoint: nothing is sent.
    CContext::releaseContext();
    // With the context released there are no session fields, so even default steps return
    // kNotCompleted without calling the body.
    auto manager = std::make_shared<ProbeManager>();
    bool sent = false;
    EXPECT_EQ(manager->businessExchange({},
                                        [&](CGWService&, const CContextFields&) {
                                            sent = true;
                                            return GatewayResultCode::kSuccess;
                                        }),
              GatewayResultCode::kNotCompleted);
    EXPECT_FALSE(sent);
}

}  // namespace
