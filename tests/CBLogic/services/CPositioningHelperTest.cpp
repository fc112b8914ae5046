#include "CPositioningHelper.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Dispatch.h"
#include "PositionTestSupport.h"

namespace {

using namespace postest;

// A receiver that records its delegate answers and, through blocks(), its block answers.
class Receiver : public CPositioningHelperDelegate {
public:
    // One recorded answer. Domain "-" and code -1 are what domain() and code() give for a null
    // error, so they mean "no error". Latitude and longitude stay 0 for answers that are not
    // coordinates.
    struct Call {
        bool success = false;
        double latitude = 0;
        double longitude = 0;
        std::string text;  // address or route summary
        std::string domain = "-";
        int64_t code = -1;
        Value userInfo;
        bool onMain = false;
    };

    // On the delegate path, success is only the absence of an error; the caller's userInfo is kept
    // so a test can check it comes back unchanged.
    void positioningHelperUpdateCoord(const CLLocationCoordinate2D& c, const Value& userInfo,
                                      const NSErrorPtr& error) override {
        record({!error, c.latitude, c.longitude, "", domain(error), code(error), userInfo,
                isMainThread()});
    }
    // A null result records empty text, so a failed address reads as "".
    void positioningHelperUpdateAddr(const std::shared_ptr<MapAddrResult>& result,
                                     const Value& userInfo, const NSErrorPtr& error) override {
        record({!error, 0, 0, result ? result->strAddr() : "", domain(error), code(error), userInfo,
                isMainThread()});
    }
    // Blocks carry no userInfo, so block answers record an empty Value.
    CoordComplete coordBlock() {
        return [this](bool success, const CLLocationCoordinate2D& c, const NSErrorPtr& error) {
            record({success,
                    c.latitude,
                    c.longitude,
                    "",
                    domain(error),
                    code(error),
                    {},
                    isMainThread()});
        };
    }
    // Address and route answers share this block type; the dynamic casts choose the text, and any
    // other result type leaves it empty.
    ResultComplete resultBlock() {
        return
            [this](bool success, const std::shared_ptr<Object>& result, const NSErrorPtr& error) {
                std::string text;
                if (auto addr = std::dynamic_pointer_cast<MapAddrResult>(result))
                    text = addr->strAddr();
                if (auto route = std::dynamic_pointer_cast<MapRouteResult>(result))
                    text = route->summary();
                record({success, 0, 0, text, domain(error), code(error), {}, isMainThread()});
            };
    }
    // Returns a copy taken under the lock, so a test reads a fixed snapshot while answers may
    // still arrive from other threads.
    std::vector<Call> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    size_t count() const {
        std::lock_guard lock(m_mutex);
        return m_calls.size();
    }

private:
    static std::string domain(const NSErrorPtr& e) { return e ? e->domain() : "-"; }
    static int64_t code(const NSErrorPtr& e) { return e ? e->code() : -1; }
    // Locked because answers arrive on the main thread and, in the many-threads test, may be
    // recorded alongside reads from other threads.
    void record(Call call) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// Three fresh receivers per test; `from` and `to` give city, name and coordinate, and route
// replies are built from their cities as "start>end".
class CPositioningHelperTest : public PositionTest {
protected:
    static std::shared_ptr<CPositioningHelper> helper() { return CPositioningHelper::service(); }
    std::shared_ptr<Receiver> a = std::make_shared<Receiver>();
    std::shared_ptr<Receiver> b = std::make_shared<Receiver>();
    std::shared_ptr<Receiver> c = std::make_shared<Receiver>();
    const MapPlanNode from{"Shanghai", "Station", {31.25, 121.46}};
    const MapPlanNode to{"Suzhou", "Lake", {31.3, 120.6}};
};

// Three requests made while one locating runs share that locating. All three get the same fix on
// the main thread, and the delegate receiver c gets its own userInfo back.
TEST_F(CPositioningHelperTest, OneFixAnswersEveryWaitingReceiverAndIsReportedOnce) {
    fixes->fixAfter(5, {31.2345678, -121.5});
    CPositioningHelper::getCoordWithReceiver(a, a->coordBlock());
    CPositioningHelper::getCoordWithReceiver(b, b->coordBlock());
    // The Value form returns true once the request is queued; its answer later comes through the
    // delegate.
    EXPECT_TRUE(CPositioningHelper::getCoordWithReceiver(c, Value("c's")));
    EXPECT_EQ(fixes->locatings(), 1u) << "one locating serves all three";
    EXPECT_TRUE(helper()->m_bGettingCoord());

    ASSERT_TRUE(RunLoop::main().runUntil([&] { return c->count() == 1; }));
    for (const auto& r : {a, b, c}) {
        ASSERT_EQ(r->count(), 1u);
        const auto call = r->calls()[0];
        EXPECT_TRUE(call.success);
        EXPECT_EQ(call.latitude, 31.2345678);
        EXPECT_EQ(call.longitude, -121.5);
        EXPECT_EQ(call.domain, "-");
        EXPECT_TRUE(call.onMain);
    }
    EXPECT_EQ(c->calls()[0].userInfo, Value("c's"));
    // After answering, the coordinate queue is empty and the getting flag is clear, so nothing
    // holds up the next request.
    EXPECT_FALSE(helper()->m_bGettingCoord());
    EXPECT_EQ(helper()->coordRequestCount(), 0u);

    // The fix goes to the enterprise server as a batch of one sample, once.
    ASSERT_TRUE(batchesAnswered(1));
    const auto samples = samplesOf(batches()[0]);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].latitude, 31234567);
    EXPECT_EQ(samples[0].longitude, -121500000);
    EXPECT_EQ(samples[0].source, 32);
    EXPECT_EQ(samples[0].user, kUser);
    EXPECT_EQ(samples[0].enterprise, kEnt);
    EXPECT_EQ(samples[0].milliseconds, static_cast<int64_t>(Clock::now()) * 1000);

    // The next request locates anew.
    fixes->fixNow({1, 2});
    CPositioningHelper::getCoordWithReceiver(a, a->coordBlock());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return a->count() == 2; }));
    EXPECT_EQ(fixes->locatings(), 2u);
    ASSERT_TRUE(batchesAnswered(2));
    EXPECT_EQ(batches().size(), 2u);
}

// Requests at the same point share one search. `almost` differs by only 1e-12 and still gets a
// search of its own afterwards, so points must match exactly, not just be close.
// std::to_string(31.1) gives "at 31.100000".
TEST_F(CPositioningHelperTest, AnAddressAnswersEveryRequestAtExactlyItsPoint) {
    searches->scriptAddr([](const CLLocationCoordinate2D& p) {
        return ScriptedMapSearchProvider::Reply{.text = "at " + std::to_string(p.latitude),
                                                .delay = 2};
    });
    const CLLocationCoordinate2D here{31.1, 121.1};
    const CLLocationCoordinate2D almost{31.1 + 1e-12, 121.1};
    CPositioningHelper::getAddrWithReceiver(a, here, a->resultBlock());
    EXPECT_TRUE(CPositioningHelper::getAddrWithReceiver(b, here, Value(7)));
    CPositioningHelper::getAddrWithReceiver(c, almost, c->resultBlock());
    EXPECT_EQ(searches->addrSearches(), 1u);

    ASSERT_TRUE(RunLoop::main().runUntil([&] { return c->count() == 1; }));
    EXPECT_EQ(searches->addrSearches(), 2u) << "the first search answered the first two";
    EXPECT_EQ(searches->addrPoints()[1], almost);
    EXPECT_EQ(a->calls()[0].text, "at 31.100000");
    EXPECT_TRUE(a->calls()[0].success);
    EXPECT_EQ(b->calls()[0].text, "at 31.100000");
    EXPECT_EQ(b->calls()[0].userInfo, Value(7));
    EXPECT_TRUE(c->calls()[0].success);
    EXPECT_EQ(helper()->m_search(), nullptr) << "no search left to run";
    EXPECT_FALSE(helper()->m_bGettingAddr());

    // A failed geocode (code 1) gives every waiting request the error "" 0; other codes pass
    // the result on.
    searches->scriptAddr([](const CLLocationCoordinate2D& p) {
        return ScriptedMapSearchProvider::Reply{.text = "x", .errorCode = p.latitude > 0 ? 1 : 7};
    });
    // Here a, at a positive latitude, gets geocode code 1 and so a failure with domain "" and code
    // 0. b, at -1, gets code 7, which still arrives as a result with text "x" and no error.
    CPositioningHelper::getAddrWithReceiver(a, here, a->resultBlock());
    CPositioningHelper::getAddrWithReceiver(b, {-1, 0}, b->resultBlock());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return b->count() == 2; }));
    const auto failed = a->calls()[1];
    EXPECT_EQ(failed.domain, "");
    EXPECT_EQ(failed.code, 0);
    EXPECT_EQ(failed.text, "");
    EXPECT_EQ(b->calls()[1].domain, "-");
    EXPECT_EQ(b->calls()[1].text, "x");
}

// Five route requests from one receiver queue behind one search and run one after another. Type 0
// reaches the provider as its "driving" kind, type 1 as "transit" with the start city on both
// ends, and type 2 as "walking". The "broken" start makes the provider reply with error code 3.
// Type 9 fails with no search at all, so only four searches run.
TEST_F(CPositioningHelperTest, RoutesAnswerTheirFirstRequestOneSearchAtATime) {
    searches->scriptRoute([](const MapRouteRequest& r) {
        const char* kinds[] = {"transit", "driving", "walking"};
        return ScriptedMapSearchProvider::Reply{
            .text =
                std::string(kinds[static_cast<int>(r.kind)]) + " " + r.startCity + ">" + r.endCity,
            .errorCode = r.start.name == "broken" ? 3 : 0,
            .delay = 1};
    });
    MapPlanNode broken = from;
    broken.name = "broken";
    CPositioningHelper::getRouteWithReceiver(a, from, to, 0, a->resultBlock());
    CPositioningHelper::getRouteWithReceiver(a, from, to, 1, a->resultBlock());
    CPositioningHelper::getRouteWithReceiver(a, from, to, 2, a->resultBlock());
    CPositioningHelper::getRouteWithReceiver(a, broken, to, 0, a->resultBlock());
    CPositioningHelper::getRouteWithReceiver(a, from, to, 9, a->resultBlock());
    EXPECT_EQ(searches->routeSearches(), 1u);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return a->count() == 5; }));
    const auto calls = a->calls();
    EXPECT_EQ(calls[0].text, "driving Shanghai>Suzhou");
    EXPECT_EQ(calls[1].text, "transit Shanghai>Shanghai");
    EXPECT_EQ(calls[2].text, "walking Shanghai>Suzhou");
    EXPECT_EQ(calls[3].domain, "");
    EXPECT_EQ(calls[3].code, 0);
    // An unknown route type fails like a refused search instead of holding up the queue.
    EXPECT_EQ(calls[4].domain, "");
    EXPECT_EQ(calls[4].code, 0);
    EXPECT_EQ(searches->routeSearches(), 4u);
    EXPECT_EQ(helper()->m_search(), nullptr);
}

// Cancelling the only route request answers it at once with code 2 and drops the search object.
// The reply scripted for 10 then finds nobody, as the run to 15 shows.
TEST_F(CPositioningHelperTest, CancellingTheOnlyRouteDropsTheSearchUnlessAnAddressSearchRuns) {
    searches->scriptRoute([](const MapRouteRequest&) {
        return ScriptedMapSearchProvider::Reply{.text = "late", .delay = 10};
    });
    searches->scriptAddr([](const CLLocationCoordinate2D&) {
        return ScriptedMapSearchProvider::Reply{.text = "addr", .delay = 20};
    });

    CPositioningHelper::getRouteWithReceiver(a, from, to, 0, a->resultBlock());
    ASSERT_NE(helper()->m_search(), nullptr);
    EXPECT_TRUE(CPositioningHelper::cancelGetRouteWithReceiver(a));
    ASSERT_EQ(a->count(), 1u) << "answered at once";
    EXPECT_FALSE(a->calls()[0].success);
    EXPECT_EQ(a->calls()[0].domain, "取消路线搜索");
    EXPECT_EQ(a->calls()[0].code, 2);
    EXPECT_EQ(helper()->m_search(), nullptr);
    EXPECT_FALSE(helper()->m_bGettingRoute());
    RunLoop::main().runFor(15);
    EXPECT_EQ(a->count(), 1u) << "the dropped search answers nobody";

    // With an address search running the search object stays, and the address still comes.
    CPositioningHelper::getAddrWithReceiver(b, {1, 1}, b->resultBlock());
    CPositioningHelper::getRouteWithReceiver(a, from, to, 0, a->resultBlock());
    CPositioningHelper::cancelGetRouteWithReceiver(a);
    EXPECT_NE(helper()->m_search(), nullptr);
    RunLoop::main().runFor(25);
    EXPECT_EQ(a->count(), 2u);
    ASSERT_EQ(b->count(), 1u);
    EXPECT_EQ(b->calls()[0].text, "addr");

    // Cancelling an address request answers it with its own cancel error; other receivers'
    // requests stay.
    CPositioningHelper::getAddrWithReceiver(b, {2, 2}, b->resultBlock());
    CPositioningHelper::getAddrWithReceiver(c, {2, 2}, c->resultBlock());
    CPositioningHelper::cancelGetAddrWithReceiver(b);
    EXPECT_EQ(b->calls()[1].domain, "取消地址搜索");
    EXPECT_EQ(b->calls()[1].code, 2);
    EXPECT_EQ(helper()->addrRequestCount(), 1u);
    RunLoop::main().runFor(25);
    EXPECT_EQ(c->calls()[0].text, "addr");
}

// After a cancel, the running search's answer goes only to queued requests that match it. c at the
// same point shares it; b at another point needs a second search. The same holds for routes: a's
// from→to route does not answer b's to→from request.
TEST_F(CPositioningHelperTest, AnAnswerForACancelledRequestReachesOnlyRequestsItFits) {
    searches->scriptAddr([](const CLLocationCoordinate2D& p) {
        return ScriptedMapSearchProvider::Reply{.text = "at " + std::to_string(p.latitude),
                                                .delay = 2};
    });
    searches->scriptRoute([](const MapRouteRequest& r) {
        return ScriptedMapSearchProvider::Reply{.text = r.startCity + ">" + r.endCity, .delay = 2};
    });
    const CLLocationCoordinate2D there{31.1, 121.1};
    const CLLocationCoordinate2D here{31.2, 121.2};

    // The search for a's point runs; a leaves. Its address still fits c at the same point,
    // but b, at another point, gets a search of its own.
    CPositioningHelper::getAddrWithReceiver(a, there, a->resultBlock());
    CPositioningHelper::getAddrWithReceiver(b, here, b->resultBlock());
    CPositioningHelper::getAddrWithReceiver(c, there, c->resultBlock());
    EXPECT_TRUE(CPositioningHelper::cancelGetAddrWithReceiver(a));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return b->count() == 1; }));
    ASSERT_EQ(c->count(), 1u);
    EXPECT_EQ(c->calls()[0].text, "at 31.100000");
    EXPECT_EQ(b->calls()[0].text, "at 31.200000");
    EXPECT_EQ(searches->addrSearches(), 2u);
    EXPECT_EQ(a->count(), 1u) << "only the cancel answer";

    // The route searched for a is no route for b.
    CPositioningHelper::getRouteWithReceiver(a, from, to, 0, a->resultBlock());
    CPositioningHelper::getRouteWithReceiver(b, to, from, 0, b->resultBlock());
    EXPECT_TRUE(CPositioningHelper::cancelGetRouteWithReceiver(a));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return b->count() == 2; }));
    EXPECT_TRUE(b->calls()[1].success);
    EXPECT_EQ(b->calls()[1].text, "Suzhou>Shanghai");
    EXPECT_EQ(searches->routeSearches(), 2u);
    // a's two answers are its two cancel answers; neither the address nor the route reached it.
    EXPECT_EQ(a->count(), 2u) << "only the cancel answers";
    EXPECT_EQ(helper()->m_search(), nullptr);
}

// A cancel while other requests wait leaves its kind's search running: a request added
// meanwhile queues behind it instead of starting a second search on the shared search object,
// and the waiting requests are answered one search after another.
TEST_F(CPositioningHelperTest, ACancelWhileOthersWaitLeavesItsKindsSearchRunning) {
    searches->scriptAddr([](const CLLocationCoordinate2D& p) {
        return ScriptedMapSearchProvider::Reply{.text = "at " + std::to_string(p.latitude),
                                                .delay = 5};
    });
    searches->scriptRoute([](const MapRouteRequest& r) {
        return ScriptedMapSearchProvider::Reply{.text = r.startCity + ">" + r.endCity, .delay = 5};
    });
    const MapPlanNode elsewhere{"Hangzhou", "Lake", {30.2, 120.1}};
    // One row per request kind. `request` maps n to a distinct point (latitude 31.1, 31.2, 31.3)
    // or a distinct end node, so no answer fits two requests. `answers` lists what the waiting
    // request and the later one expect.
    struct Kind {
        const char* name;
        std::function<void(const std::shared_ptr<Receiver>&, int)> request;
        std::function<bool(const std::shared_ptr<Receiver>&)> cancel;
        std::function<bool()> running;
        std::function<size_t()> searched;
        std::function<size_t()> waiting;
        std::vector<std::string> answers;  // the waiting request's, then the later one's
    };
    const Kind kinds[] = {
        {"address",
         [](const std::shared_ptr<Receiver>& r, int n) {
             CPositioningHelper::getAddrWithReceiver(r, {31.0 + n / 10.0, 121.0}, r->resultBlock());
         },
         [](const std::shared_ptr<Receiver>& r) {
             return CPositioningHelper::cancelGetAddrWithReceiver(r);
         },
         [] { return helper()->m_bGettingAddr(); },
         [&] { return searches->addrSearches(); },
         [] { return helper()->addrRequestCount(); },
         {"at 31.200000", "at 31.300000"}},
        {"route",
         [&](const std::shared_ptr<Receiver>& r, int n) {
             const MapPlanNode* ends[] = {&from, &to, &elsewhere};
             CPositioningHelper::getRouteWithReceiver(r, from, *ends[n - 1], 0, r->resultBlock());
         },
         [](const std::shared_ptr<Receiver>& r) {
             return CPositioningHelper::cancelGetRouteWithReceiver(r);
         },
         [] { return helper()->m_bGettingRoute(); },
         [&] { return searches->routeSearches(); },
         [] { return helper()->routeRequestCount(); },
         {"Shanghai>Suzhou", "Shanghai>Hangzhou"}},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        // `gone` asks first and is cancelled, `waits` is queued before the cancel, and `later` is
        // queued after it.
        auto gone = std::make_shared<Receiver>();
        auto waits = std::make_shared<Receiver>();
        auto later = std::make_shared<Receiver>();
        const size_t before = k.searched();
        k.request(gone, 1);
        k.request(waits, 2);
        // Only gone's search starts; waits is queued behind it.
        ASSERT_EQ(k.searched(), before + 1);
        EXPECT_TRUE(k.cancel(gone));
        ASSERT_EQ(gone->count(), 1u);
        EXPECT_FALSE(gone->calls()[0].success);
        EXPECT_TRUE(k.running()) << "another request still waits";
        EXPECT_EQ(k.waiting(), 1u);

        // later joins the queue even though gone's search no longer has a requester, because that
        // search is still running.
        k.request(later, 3);
        EXPECT_EQ(k.searched(), before + 1) << "no second search while the first runs";
        EXPECT_EQ(k.waiting(), 2u);

        ASSERT_TRUE(RunLoop::main().runUntil([&] { return later->count() == 1; }));
        ASSERT_EQ(waits->count(), 1u);
        EXPECT_TRUE(waits->calls()[0].success);
        EXPECT_EQ(waits->calls()[0].text, k.answers[0]);
        EXPECT_TRUE(later->calls()[0].success);
        EXPECT_EQ(later->calls()[0].text, k.answers[1]);
        EXPECT_EQ(gone->count(), 1u) << "only the cancel answer";
        // Three searches in all: gone's, which finishes and answers nobody, then one for waits,
        // then one for later. Their points differ, so none is shared.
        EXPECT_EQ(k.searched(), before + 3);
        EXPECT_FALSE(k.running());
        EXPECT_EQ(k.waiting(), 0u);
        EXPECT_EQ(helper()->m_search(), nullptr);
    }
}

// For each way the service can be unusable, nothing is queued. The Value forms return false, and
// the block forms are answered before this test runs the loop, with code 1 and the
// unusable-service domain. Since nothing was queued, no service object exists afterwards.
TEST_F(CPositioningHelperTest, AnUnusableServiceAnswersAtOnce) {
    struct Case {
        const char* name;
        bool locating;
        uint32_t flags;
    };
    for (const Case& k :
         {Case{"locating off", false, kNetworkReachabilityFlagsReachable},
          Case{"no route", true, 0},
          Case{"connection required", true,
               kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsConnectionRequired}}) {
        SCOPED_TRACE(k.name);
        CLLocationManager::setLocationServicesEnabled(k.locating);
        NetworkReachability::overrideAllFlags(k.flags);
        auto r = std::make_shared<Receiver>();
        EXPECT_FALSE(CPositioningHelper::serviceVisible());
        EXPECT_FALSE(CPositioningHelper::getCoordWithReceiver(r, Value()));
        EXPECT_FALSE(CPositioningHelper::getAddrWithReceiver(r, {1, 1}, Value()));
        CPositioningHelper::getCoordWithReceiver(r, r->coordBlock());
        CPositioningHelper::getAddrWithReceiver(r, {1, 1}, r->resultBlock());
        CPositioningHelper::getRouteWithReceiver(r, from, to, 0, r->resultBlock());
        const auto calls = r->calls();
        ASSERT_EQ(calls.size(), 3u);
        for (const auto& call : calls) {
            EXPECT_FALSE(call.success);
            EXPECT_EQ(call.domain, "定位服务不可用");
            EXPECT_EQ(call.code, 1);
            EXPECT_EQ(call.latitude, 0);
        }
    }
    EXPECT_EQ(helper(), nullptr) << "nothing was queued, so no service was made";
    EXPECT_EQ(fixes->locatings(), 0u);
}

TEST_F(CPositioningHelperTest, ALocatingThatCannotStartFailsItsRequestsAndReportsNothing) {
    // Location services switched off after the service was found usable.
    CPositioningHelper::openService();
    CLLocationManager::setLocationServicesEnabled(false);
    EXPECT_TRUE(helper()->addCoordReceiver(a, {}, a->coordBlock()));
    // A null block sends the answer to the delegate instead; b still gets code 1.
    EXPECT_TRUE(helper()->addCoordReceiver(b, Value(3), nullptr));
    ASSERT_EQ(a->count(), 1u);
    const auto call = a->calls()[0];
    EXPECT_FALSE(call.success);
    EXPECT_EQ(call.latitude, 0);
    EXPECT_EQ(call.domain, "");
    EXPECT_EQ(call.code, 1);
    ASSERT_EQ(b->count(), 1u);
    EXPECT_EQ(b->calls()[0].code, 1);
    EXPECT_EQ(helper()->coordRequestCount(), 0u);
    EXPECT_EQ(fixes->locatings(), 0u);

    // No (0, 0) sample reaches the server: the next report is the next real fix's.
    CLLocationManager::setLocationServicesEnabled(true);
    fixes->fixNow({4, 5});
    CPositioningHelper::getCoordWithReceiver(c, c->coordBlock());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return c->count() == 1; }));
    ASSERT_TRUE(batchesAnswered(1));
    const auto reported = batches();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(samplesOf(reported[0])[0].latitude, 4000000);
}

// With no fix ever coming, requests stay queued through an hour of run-loop time. Each cancel
// removes one request, and the getting flag stays set until the last is gone.
TEST_F(CPositioningHelperTest, WithoutAFixRequestsWaitUntilTheirReceiverCancels) {
    fixes->never();
    CPositioningHelper::getCoordWithReceiver(a, a->coordBlock());
    CPositioningHelper::getCoordWithReceiver(b, Value());
    RunLoop::main().runFor(3600);
    EXPECT_EQ(a->count() + b->count(), 0u);
    EXPECT_EQ(helper()->coordRequestCount(), 2u);

    EXPECT_TRUE(CPositioningHelper::cancelGetCoordWithReceiver(a));
    EXPECT_EQ(helper()->coordRequestCount(), 1u);
    EXPECT_TRUE(helper()->m_bGettingCoord()) << "b still waits";
    CPositioningHelper::cancelGetCoordWithReceiver(b);
    EXPECT_EQ(helper()->coordRequestCount(), 0u);
    EXPECT_FALSE(helper()->m_bGettingCoord());
    // Cancelled coordinate requests get no answer at all, unlike cancelled address and route
    // requests, which get a cancel error.
    EXPECT_EQ(a->count() + b->count(), 0u) << "a cancelled coordinate request is not answered";
    EXPECT_TRUE(batches().empty());

    // A receiver that went away gets no delegate answer, and its block request still does.
    fixes->fixNow({5, 6});
    // gone makes one delegate request and one request using a's block. After gone is released, a's
    // block is still answered and the fix is still reported.
    auto gone = std::make_shared<Receiver>();
    CPositioningHelper::getCoordWithReceiver(gone, Value());
    CPositioningHelper::getCoordWithReceiver(gone, a->coordBlock());
    gone.reset();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return a->count() == 1; }));
    ASSERT_TRUE(batchesAnswered(1));
}

// Six worker threads each make 40 requests, so 240 answers are expected. Each must be either a
// success or the add-failure error with code 0; anything else counts as wrong.
TEST_F(CPositioningHelperTest, RequestsFromManyThreadsWhileAnswersPublish) {
    fixes->fixNow({30, 120});
    searches->scriptAddr([](const CLLocationCoordinate2D&) {
        return ScriptedMapSearchProvider::Reply{.text = "a"};
    });
    constexpr int kThreads = 6;
    constexpr int kEach = 40;
    std::atomic<int> answered{0};
    std::atomic<int> refused{0};
    std::atomic<int> wrong{0};
    std::atomic<int> done{0};
    for (int t = 0; t < kThreads; ++t) {
        DispatchQueue::global()->async([&, t] {
            auto r = std::make_shared<Receiver>();
            for (int i = 0; i < kEach; ++i) {
                auto count = [&](bool success, const NSErrorPtr& error) {
                    if (success)
                        ++answered;
                    else if (error && error->domain() == "添加失败" && error->code() == 0)
                        ++refused;
                    else
                        ++wrong;
                };
                // (i + t) % 2 alternates coordinate and address requests, so different threads
                // interleave both kinds.
                if ((i + t) % 2)
                    CPositioningHelper::getCoordWithReceiver(
                        r, [count](bool ok, const CLLocationCoordinate2D&, const NSErrorPtr& e) {
                            count(ok, e);
                        });
                else
                    CPositioningHelper::getAddrWithReceiver(
                        r, {double(t), double(i)},
                        [count](bool ok, const std::shared_ptr<Object>&, const NSErrorPtr& e) {
                            count(ok, e);
                        });
            }
            ++done;
        });
    }
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return done == kThreads && answered + refused + wrong == kThreads * kEach; }));
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(answered, 0);
    // When all answers are in, both queues are empty, and the number of batches equals the number
    // of locatings, so each fix was reported once.
    EXPECT_EQ(helper()->coordRequestCount() + helper()->addrRequestCount(), 0u);
    // Every locating's fix was reported.
    ASSERT_TRUE(batchesAnswered(fixes->locatings()));
}

}  // namespace
