#pragma once
// What the position tests share: the manager fixture with scripted fixes and map searches, the
// zero address reachable and location services on, and a reader of the position batches the
// enterprise peer received.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "CBGLocation.h"
#include "CBusinessProtocols.h"
#include "CLLocationManager.h"
#include "CPositioningHelper.h"
#include "ManagerTestSupport.h"
#include "MapSearch.h"
#include "NetworkReachability.h"

namespace postest {

using namespace mgrtest;

constexpr int32_t kEnt = 77;
constexpr int16_t kSendUserGISBatch = CSendUserGISBatchProtocol::kCommandID;

// One sample of a batch request as the peer read it.
struct Sample {
    int32_t longitude = 0;
    int32_t latitude = 0;
    int32_t source = 0;
    int64_t milliseconds = 0;
    int32_t user = 0;
    int32_t enterprise = 0;
};

// The samples of a position batch request (13963); fails the test on a malformed body.
inline std::vector<Sample> samplesOf(const GatewayRequest& request) {
    std::vector<Sample> samples;
    FrameReader in = request.bodyReader();
    EXPECT_EQ(in.i32(), kEnt) << "the enterprise leads the request";
    in.guid();
    EXPECT_EQ(in.i32(), kUser);
    const int32_t count = in.i32();
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(in.u8(), 1) << "a present sample";
        in.i32();  // version
        const Data body = in.raw(static_cast<size_t>(in.i32()));
        FrameReader item(body);
        Sample s;
        s.longitude = item.i32();
        s.latitude = item.i32();
        s.source = item.i32();
        s.milliseconds = item.i64();
        s.user = item.i32();
        s.enterprise = item.i32();
        samples.push_back(s);
    }
    return samples;
}

inline Data flagReply(uint8_t flag) {
    return FrameWriter().u8(flag).take();
}

// Runs the main loop, virtual time standing still, until the condition holds (the peers and
// the workers go on in real time meanwhile).
inline bool settleUntil(const std::function<bool()>& condition) {
    ExternalWork peersAnswer;
    return RunLoop::main().runUntil(condition, 600);
}

class PositionTest : public ManagerTest {
protected:
    PositionTest() {
        context()->setM_nEnterprisenumber(kEnt);
        UserLocationService::setFixSource(fixes);
        MapSearch::setProvider(searches);
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        CLLocationManager::setLocationServicesEnabled(true);
        enterprise.script(kSendUserGISBatch, GatewayReply::ok(flagReply(1)));
    }
    ~PositionTest() override {
        CBGLocation::ReleaseBGLoction();
        CPositioningHelper::closeService();
        UserLocationService::setFixSource(nullptr);
        MapSearch::setProvider(nullptr);
        NetworkReachability::overrideAllFlags(std::nullopt);
        CLLocationManager::setLocationServicesEnabled(true);
    }

    // The position batches received so far.
    std::vector<GatewayRequest> batches() const {
        return enterprise.requestsFor(kSendUserGISBatch);
    }
    // Waits until the peer has answered `count` batches in all.
    bool batchesAnswered(size_t count) {
        return enterprise.waitFor([&] {
            return enterprise.requestsFor(kSendUserGISBatch).size() >= count &&
                   enterprise.repliesSent() >= count;
        });
    }

    std::shared_ptr<ScriptedFixSource> fixes = std::make_shared<ScriptedFixSource>();
    std::shared_ptr<ScriptedMapSearchProvider> searches =
        std::make_shared<ScriptedMapSearchProvider>();
};

}  // namespace postest
