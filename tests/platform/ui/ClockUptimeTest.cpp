// A drag on the manual clock comes out the same whatever the machine's uptime: the velocity
// it leaves with, whether it glides, where and when the glide rests.

#include <gtest/gtest.h>

#include <iomanip>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "ClockTesting.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "RunLoop.h"
#include "UIGestureRecognizer.h"
#include "UIScrollView.h"
#include "UIWindow.h"

namespace {

// Writes down the velocity a drag ends with.
class LiftVelocityDelegate : public UIScrollViewDelegate {
public:
    LiftVelocityDelegate() { setResponds({UIScrollViewDelegateOp::WillEndDragging}); }
    void scrollViewWillEndDragging(UIScrollView&, CGPoint v, CGPoint&) override { velocity = v; }
    CGPoint velocity{-1, -1};
};

struct DragOutcome {
    CGPoint fingerVelocity;  // the pan's at the lift, points per second
    CGPoint velocity;        // the list's as the drag ends, points per millisecond
    bool glides = false;
    double restingOffset = 0;
    double glideSeconds = 0;  // from the lift to rest
};

// Equal to the last bit; told to the last digit when not.
::testing::AssertionResult sameBits(double actual, double expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << std::setprecision(17) << actual << " where " << expected << " was due";
}

// Machine uptimes at the process's start, in seconds: the first hour, powers of two apart
// and days.
constexpr double kUptimes[] = {1500, 5000, 20000, 100000, 300000};

class ClockUptimeTest : public ::testing::Test {
protected:
    void TearDown() override { clock_testing::setMachineUptimeAtStart(-1); }

    // Drags a list up from (160, 400) by `distance` points in `steps` moves over `seconds`,
    // on a manual clock installed as on a machine up `uptime` seconds, and lets it come to
    // rest.
    static DragOutcome dragOnMachineUpFor(double uptime, double distance, int steps,
                                          double seconds) {
        clock_testing::setMachineUptimeAtStart(uptime);
        ManualClockScope clock;
        resetHeadlessUi();
        auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
        scroll->setContentSize({320, 6000});
        auto delegate = std::make_shared<LiftVelocityDelegate>();
        scroll->setDelegate(delegate);
        window->addSubview(scroll);
        DragOutcome out;
        scroll->panGestureRecognizer()->addTarget(scroll.get(), [&](UIGestureRecognizer& r) {
            if (r.state() == UIGestureRecognizerState::Ended)
                out.fingerVelocity =
                    static_cast<UIPanGestureRecognizer&>(r).velocityInView(nullptr);
        });
        HeadlessHost::drag({160, 400}, {160, 400 - distance}, steps, seconds);
        out.velocity = delegate->velocity;
        out.glides = scroll->isDecelerating();
        const double lift = Clock::monotonic();
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return !scroll->isDecelerating(); }, 10));
        out.glideSeconds = Clock::monotonic() - lift;
        out.restingOffset = scroll->contentOffset().y;
        scroll->removeFromSuperview();
        settleAndResetHeadlessUi();
        return out;
    }
};

// The sharpest case is a drag that leaves at the flick speed to the last bit: 15 points in
// its last 0.1 s. Whether it glides hangs on the last bits of the difference of two clock
// readings 0.1 s apart; those must not depend on where the machine's clock stood. A flick
// well over the speed must glide the same way to the same place in the same time.
TEST_F(ClockUptimeTest, TheSameDragGivesTheSameVelocityAndGlideWhateverTheMachinesUptime) {
    struct Case {
        const char* name;
        double distance;
        int steps;
        double seconds;
    } cases[] = {
        {"150 points in 1 s in 10 steps: the flick speed", 150, 10, 1.0},
        {"a flick of 200 points in 0.1 s", 200, 5, 0.1},
    };
    // The machines in order of uptime, so that even a clock that started where the machine's
    // clock stands (and never goes back) would start where each machine's stands.
    std::vector<DragOutcome> first;
    for (const auto& c : cases)
        first.push_back(dragOnMachineUpFor(kUptimes[0], c.distance, c.steps, c.seconds));
    ASSERT_NEAR(first[0].fingerVelocity.y, -1000 * UIScrollView::kMinimumFlickSpeed, 1e-3);
    ASSERT_TRUE(first[1].glides);
    for (const double uptime : kUptimes) {
        SCOPED_TRACE("machine up " + std::to_string(uptime) + " s");
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].name);
            const DragOutcome o =
                dragOnMachineUpFor(uptime, cases[i].distance, cases[i].steps, cases[i].seconds);
            // Bit for bit: the same sums on every machine.
            EXPECT_TRUE(sameBits(o.fingerVelocity.x, first[i].fingerVelocity.x)) << "finger";
            EXPECT_TRUE(sameBits(o.fingerVelocity.y, first[i].fingerVelocity.y)) << "finger";
            EXPECT_TRUE(sameBits(o.velocity.x, first[i].velocity.x)) << "list";
            EXPECT_TRUE(sameBits(o.velocity.y, first[i].velocity.y)) << "list";
            EXPECT_EQ(o.glides, first[i].glides);
            EXPECT_TRUE(sameBits(o.restingOffset, first[i].restingOffset)) << "rest";
            EXPECT_TRUE(sameBits(o.glideSeconds, first[i].glideSeconds)) << "glide's length";
        }
    }
}

}  // namespace
