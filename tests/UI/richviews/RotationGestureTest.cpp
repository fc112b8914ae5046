// The one-finger rotation recogniser: the angle of each move about the view's centre, the
// states, and the inertial spin after release, timed on the manual clock.

#include <gtest/gtest.h>

#include <cmath>

#include "AnimationEngine.h"
#include "Clock.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "JQOneFingerRotationGestureRecognizer.h"
#include "UIWindow.h"

namespace {

// Keeps the state each gesture ended in.
class RecordingRotation : public JQOneFingerRotationGestureRecognizer {
public:
    using JQOneFingerRotationGestureRecognizer::JQOneFingerRotationGestureRecognizer;
    void reset() override {
        ended.push_back(state());
        JQOneFingerRotationGestureRecognizer::reset();
    }
    std::vector<UIGestureRecognizerState> ended;
};

class SpinListener : public JQOneFingerRotationGestureRecognizerDelegate {
public:
    SpinListener() {
        OptionalMethods<JQOneFingerRotationGestureRecognizerDelegateOp>::setResponds(
            {JQOneFingerRotationGestureRecognizerDelegateOp::WillDecelerate});
    }
    void JQOneFingerRotationGestureRecognizerWillDecelerateRotate(
        JQOneFingerRotationGestureRecognizer&, float angle) override {
        angles.push_back(angle);
    }
    std::vector<float> angles;
};

class TouchedView : public UIView {
public:
    using UIView::UIView;
    void touchesEnded(const UITouchSet&, UIEvent*) override { ++ended; }
    int ended = 0;
};

class RotationGestureTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetHeadlessUi();
        window->makeKeyAndVisible();
        window->addSubview(view);
        recognizer->setDelegate(listener);
        recognizer->setInertiaeffect(true);
        view->addGestureRecognizer(recognizer);
    }
    void TearDown() override {
        window->setHidden(true);
        settleAndResetHeadlessUi();
    }

    // The point 50 points from the view's centre at the angle.
    static CGPoint at(double angle) {
        return CGPointMake(100 + 50 * std::cos(angle), 100 + 50 * std::sin(angle));
    }
    double viewAngle() const {
        return JQOneFingerRotationGestureRecognizer::rotationAngleOfView(*view);
    }
    // Down at angle 0, a move of 0.1 rad, a move of `turn` rad, and the release `wait`
    // seconds later.
    void turn(double turn, double wait) {
        HeadlessHost::touchDown(at(0));
        Clock::advance(0.05);
        HeadlessHost::touchMove(at(0.1));
        Clock::advance(0.05);
        HeadlessHost::touchMove(at(0.1 + turn));
        Clock::advance(wait);
        HeadlessHost::touchUp();
    }

    ManualClockScope clock;
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    std::shared_ptr<TouchedView> view = std::make_shared<TouchedView>(CGRectMake(0, 0, 200, 200));
    std::shared_ptr<SpinListener> listener = std::make_shared<SpinListener>();
    std::vector<float> moves;
    std::vector<UIGestureRecognizerState> actionStates;
    std::shared_ptr<RecordingRotation> recognizer =
        std::make_shared<RecordingRotation>(this, [this](UIGestureRecognizer& r) {
            auto& rotation = static_cast<JQOneFingerRotationGestureRecognizer&>(r);
            actionStates.push_back(r.state());
            if (r.state() == UIGestureRecognizerState::Began ||
                r.state() == UIGestureRecognizerState::Changed) {
                moves.push_back(rotation.rotation());
                view->setTransform(CGAffineTransformRotate(view->transform(), rotation.rotation()));
            }
        });
};

}  // namespace

TEST_F(RotationGestureTest, EachMoveReportsTheAngleTurnedAboutTheCentre) {
    HeadlessHost::touchDown(at(0));
    HeadlessHost::touchMove(at(0.3));
    HeadlessHost::touchMove(at(0.2));
    // The view follows the finger, so each move is measured from where the view now has it.
    HeadlessHost::touchMove(at(3.1));
    HeadlessHost::touchMove(at(-3.1));
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_NEAR(moves[0], 0.3, 1e-5);
    EXPECT_NEAR(moves[1], -0.1, 1e-5);
    EXPECT_NEAR(moves[3], 2 * M_PI - 6.2, 1e-5);
    EXPECT_EQ(actionStates.front(), UIGestureRecognizerState::Began);
    EXPECT_EQ(actionStates.back(), UIGestureRecognizerState::Changed);
    HeadlessHost::touchCancel();
    EXPECT_EQ(recognizer->ended.back(), UIGestureRecognizerState::Failed);

    // A view that does not follow: a move across the half-line left of the centre is not
    // brought into any range and reads as nearly a full turn.
    moves.clear();
    HeadlessHost::touchDown(at(3.0));
    HeadlessHost::touchMove(at(3.1));
    view->setTransform(CGAffineTransformIdentity);
    HeadlessHost::touchMove(at(-3.1));
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_NEAR(moves[1], -6.2, 1e-5);
    HeadlessHost::touchCancel();
}

TEST_F(RotationGestureTest, ATouchThatEndsWithoutMovingFailsAndReachesTheView) {
    HeadlessHost::tap(CGPointMake(150, 100));
    EXPECT_EQ(recognizer->ended,
              (std::vector<UIGestureRecognizerState>{UIGestureRecognizerState::Failed}));
    EXPECT_EQ(view->ended, 1);
    EXPECT_TRUE(actionStates.empty());
    // One move only: still no gesture to end.
    HeadlessHost::touchDown(at(0));
    HeadlessHost::touchMove(at(0.2));
    HeadlessHost::touchUp();
    EXPECT_EQ(recognizer->ended.back(), UIGestureRecognizerState::Failed);
}

TEST_F(RotationGestureTest, TheReleaseSpinsThePieOnWithAConstantSlowDown) {
    struct Case {
        const char* name;
        double turn;
        double wait;
        float travel;
        double duration;
    };
    const Case cases[] = {
        {"6 rad/s", 0.06, 0.01, 0.6f, 0.2},
        {"-6 rad/s", -0.06, 0.01, -0.6f, 0.2},
        {"3 rad/s", 0.03, 0.01, 0.15f, 0.1},
        {"12 rad/s: held to the maximum", 0.12, 0.01, 1.4959966f, 2 * 1.4959966 / 12},
        {"-24 rad/s: held to the maximum", -0.24, 0.01, -1.4959966f, 2 * 1.4959966 / 24},
    };
    for (const auto& c : cases) {
        view->setTransform(CGAffineTransformIdentity);
        listener->angles.clear();
        recognizer->ended.clear();
        AnimationEngine::clearLog();
        turn(c.turn, c.wait);
        // The view's own angle is where the spin takes it; the screen gets there over time.
        const double released = 0.1 + c.turn;
        ASSERT_EQ(listener->angles.size(), 1u) << c.name;
        EXPECT_NEAR(listener->angles[0], c.travel, 1e-4) << c.name;
        ASSERT_EQ(AnimationEngine::log().size(), 1u) << c.name;
        EXPECT_EQ(AnimationEngine::log()[0].keyPath, "transform") << c.name;
        EXPECT_NEAR(AnimationEngine::log()[0].duration, c.duration, 1e-4) << c.name;
        EXPECT_NEAR(viewAngle(), released + c.travel, 1e-4) << c.name;
        // The gesture lasts as long as the spin.
        EXPECT_EQ(recognizer->state(), UIGestureRecognizerState::Changed) << c.name;
        Clock::advance(c.duration - 0.005);
        EXPECT_EQ(recognizer->state(), UIGestureRecognizerState::Changed) << c.name;
        Clock::advance(0.01);
        EXPECT_EQ(recognizer->ended,
                  (std::vector<UIGestureRecognizerState>{UIGestureRecognizerState::Ended}))
            << c.name;
    }
    EXPECT_EQ(JQOneFingerRotationGestureRecognizer::kMaximumSpin, 1.4959966f);
}

TEST_F(RotationGestureTest, ASpinAfterTheViewsAngleCrossedHalfATurnKeepsTheTurnsDirection) {
    // The view stands at 3.0 rad; the last move takes it across π, where its angle reads
    // negative. The release speed is that of the move: 6 rad/s, a spin of 0.6 rad onwards.
    view->setTransform(CGAffineTransformMakeRotation(3.0));
    turn(0.06, 0.01);
    ASSERT_EQ(listener->angles.size(), 1u);
    EXPECT_NEAR(listener->angles[0], 0.6f, 1e-4);
    Clock::advance(1);
    EXPECT_EQ(recognizer->ended.back(), UIGestureRecognizerState::Ended);
}

TEST_F(RotationGestureTest, AReleaseAtRestSpinsByNothing) {
    // The last move turned the view by nothing: a spin of 0 rad, told to the delegate.
    HeadlessHost::touchDown(at(0));
    Clock::advance(0.05);
    HeadlessHost::touchMove(at(0.1));
    Clock::advance(0.05);
    HeadlessHost::touchMove(at(0.1));
    Clock::advance(0.01);
    HeadlessHost::touchUp();
    Clock::advance(0.01);
    EXPECT_EQ(listener->angles, (std::vector<float>{0.0f}));
    EXPECT_EQ(recognizer->ended.back(), UIGestureRecognizerState::Ended);
}

TEST_F(RotationGestureTest, WithoutInertiaOrWithoutTimeSinceTheLastMoveTheReleaseEndsAtOnce) {
    struct Case {
        const char* name;
        bool inertia;
        double wait;
    };
    const Case cases[] = {{"inertia off", false, 0.01}, {"no time since the last move", true, 0}};
    for (const auto& c : cases) {
        recognizer->setInertiaeffect(c.inertia);
        recognizer->ended.clear();
        AnimationEngine::clearLog();
        turn(0.06, c.wait);
        EXPECT_EQ(recognizer->ended,
                  (std::vector<UIGestureRecognizerState>{UIGestureRecognizerState::Ended}))
            << c.name;
        EXPECT_TRUE(listener->angles.empty()) << c.name;
        EXPECT_TRUE(AnimationEngine::log().empty()) << c.name;
        EXPECT_EQ(actionStates.back(), UIGestureRecognizerState::Ended) << c.name;
    }
}

TEST_F(RotationGestureTest, ASecondFingerFailsTheGesture) {
    HeadlessHost::touchDown(at(0), 0);
    HeadlessHost::touchDown(at(1), 1);
    HeadlessHost::touchMove(at(0.3), 0);
    HeadlessHost::touchUp(0);
    HeadlessHost::touchUp(1);
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(recognizer->ended.front(), UIGestureRecognizerState::Failed);
}

TEST_F(RotationGestureTest, ADelegateWithoutTheSpinAnswerStillSpins) {
    auto plain = std::make_shared<JQOneFingerRotationGestureRecognizerDelegate>();
    recognizer->setDelegate(plain);
    turn(0.06, 0.01);
    EXPECT_NEAR(viewAngle(), 0.16 + 0.6, 1e-4);
    Clock::advance(1);
    EXPECT_EQ(recognizer->ended.back(), UIGestureRecognizerState::Ended);
}
