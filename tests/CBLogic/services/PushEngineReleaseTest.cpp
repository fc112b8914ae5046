// The push engine's background fetch of the offline message list once the engine was released
// (logout, clearing local data): its manager service takes no more requests, yet whoever
// asked still gets the one answer.

#include <gtest/gtest.h>

#include <memory>

#include "CHeartBeatEngine.h"
#include "ManagerTestSupport.h"

using namespace mgrtest;

namespace {

class PushEngineReleaseTest : public ManagerTest {};

TEST_F(PushEngineReleaseTest, TheBackgroundFetchOfAReleasedEngineAnswersOnceAndSendsNothing) {
    auto engine = std::make_shared<CHeartBeatEngine>();
    engine->ReleaseHeartBeat();
    ASSERT_FALSE(engine->m_ms()->isCanRequest());

    Answer<int32_t> answer;
    engine->GetOffLineMessageListAsyncComplete(answer.block());
    // The service refuses the work at once, so the answer comes at once too.
    ASSERT_TRUE(answer.came());
    EXPECT_EQ(answer.get<0>(), GatewayResultCode::kSuccess);
    // Nothing more arrives later, and nothing went to the gateway.
    RunLoop::main().runPending();
    EXPECT_EQ(answer.calls(), 1);
    EXPECT_EQ(gateway.requestCount(), 0u);
}

}  // namespace
