/*
 * Exercises the animation engine that UIView block animations, begin/commit animations, CALayer
 * animations, groups and transitions all feed into, on a clock that only AnimationEngine::advance
 * moves. Each animation sets the model value at once and lets the presentation layer move towards
 * it, so tests read the model through the view and the screen through presentationLayer().
 * Completions and delegate stops are queued and delivered by advance, flush, pump or the interrupt
 * and complete hooks, which is why several checks come only after one of those calls. Every
 * started animation adds an entry to AnimationEngine::log(), which records kind, target, key path,
 * values, duration, delay and options.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CAAnimation.h"
#include "CALayer.h"
#include "CGAffineTransform.h"
#include "UILabel.h"
#include "UIView.h"
#include "UIWindow.h"
#include "ViewTestSupport.h"

namespace {

std::shared_ptr<UIView> makeView(double x, double y, double w, double h) {
    return std::make_shared<UIView>(CGRectMake(x, y, w, h));
}

// The presentation layer's opacity, i.e. what is on screen mid-animation, whereas view.alpha()
// reads the model.
double shownAlpha(UIView& view) {
    return view.layer()->presentationLayer()->opacity();
}

// The presentation layer's position, which the tests compare with the view's center.
CGPoint shownCenter(UIView& view) {
    return view.layer()->presentationLayer()->position();
}

// Registers for both start and stop and records each call as a string, with the finished flag
// spelled out.
class AnimationObserver : public CAAnimationDelegate {
public:
    AnimationObserver() {
        setResponds({CAAnimationDelegateOp::DidStart, CAAnimationDelegateOp::DidStop});
    }
    std::vector<std::string> events;
    void animationDidStart(CAAnimation&) override { events.push_back("start"); }
    void animationDidStop(CAAnimation&, bool finished) override {
        events.push_back(finished ? "stop:YES" : "stop:NO");
    }
};

}  // namespace

// A 0.3 s ease-in-ease-out fade and move; the completion is collected as ints, so true shows as 1.
TEST_F(ViewTest, BlockAnimationSetsTheModelAtOnceAndCompletesAtTheEnd) {
    auto view = makeView(0, 0, 100, 100);
    std::vector<int> finished;
    UIView::animateWithDuration(
        0.3,
        [&] {
            view->setAlpha(0);
            view->setCenter(CGPointMake(150, 50));
        },
        [&](bool f) { finished.push_back(f); });
    // The model holds the new values at once.
    EXPECT_EQ(view->alpha(), 0);
    // A 100 × 100 view at the origin starts with center (50, 50).
    EXPECT_POINT_NEAR(view->center(), 150, 50);
    // On screen the old values, moving towards the new ones.
    EXPECT_NEAR(shownAlpha(*view), 1, 1e-9);
    AnimationEngine::advance(0.15);
    EXPECT_NEAR(shownAlpha(*view), 0.5, 1e-9);  // ease-in-ease-out is half-way at half time
    // Half-way from x 50 to x 150 is 100.
    EXPECT_POINT_NEAR(shownCenter(*view), 100, 50);
    EXPECT_TRUE(finished.empty());
    // 0.15 + 0.1499 = 0.2999 s, still short of 0.3, so no completion yet.
    AnimationEngine::advance(0.1499);
    EXPECT_TRUE(finished.empty());
    // This reaches exactly 0.3 s; the completion runs with finished true and the screen now equals
    // the model.
    AnimationEngine::advance(0.0001);
    EXPECT_EQ(finished, std::vector<int>{1});
    EXPECT_EQ(shownAlpha(*view), 0);
    EXPECT_EQ(AnimationEngine::runningCount(), 0u);

    // The log tells target, property, values and duration.
    const auto& log = AnimationEngine::log();
    // One entry per property the block changed, in the order they were set: opacity first, then
    // position.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, AnimationLogEntry::Kind::View);
    EXPECT_EQ(log[0].view, view.get());
    EXPECT_EQ(log[0].targetClass, "UIView");
    EXPECT_EQ(log[0].keyPath, "opacity");
    // The fade starts from the default alpha of 1.
    EXPECT_TRUE(valuesEqual(log[0].from, 1.0));
    EXPECT_TRUE(valuesEqual(log[0].to, 0.0));
    EXPECT_DOUBLE_EQ(log[0].duration, 0.3);
    EXPECT_EQ(log[1].keyPath, "position");
}

// Completions arrive in order of end time, not of start: nested ends at 0.1 s, the flash-out at
// 0.15 s, step1 at 0.2 s and the chained flash-back at 0.3 s.
TEST_F(ViewTest, SuccessiveAndNestedAnimationsCompleteInTimeOrder) {
    auto a = makeView(0, 0, 10, 10), b = makeView(0, 0, 10, 10);
    std::vector<std::string> order;
    // A flash: 0.15 s out, then 0.15 s back, chained in the completion.
    UIView::animateWithDuration(
        0.15, [&] { a->setAlpha(0.2); },
        [&](bool f) {
            order.push_back(std::string("out:") + (f ? "YES" : "NO"));
            // Started from the completion at 0.15 s, this runs until 0.3 s.
            UIView::animateWithDuration(
                0.15, [&] { a->setAlpha(1); },
                [&](bool f2) { order.push_back(std::string("back:") + (f2 ? "YES" : "NO")); });
        });
    // Three 0.2 s steps with a nested 0.1 s animation inside the first.
    UIView::animateWithDuration(
        0.2,
        [&] {
            b->setCenter(CGPointMake(100, 0));
            // A nested call inside a block keeps its own 0.1 s duration and its own completion.
            UIView::animateWithDuration(
                0.1, [&] { b->setAlpha(0.5); }, [&](bool) { order.push_back("nested"); });
        },
        [&](bool) { order.push_back("step1"); });
    AnimationEngine::advance(0.1);
    EXPECT_EQ(order, (std::vector<std::string>{"nested"}));
    AnimationEngine::advance(0.05);
    EXPECT_EQ(order, (std::vector<std::string>{"nested", "out:YES"}));
    AnimationEngine::advance(0.05);
    EXPECT_EQ(order, (std::vector<std::string>{"nested", "out:YES", "step1"}));
    // A single large step still delivers the chained animation's completion.
    AnimationEngine::advance(1);
    EXPECT_EQ(order, (std::vector<std::string>{"nested", "out:YES", "step1", "back:YES"}));

    // Durations in the log, in the order added.
    std::vector<double> durations;
    for (const auto& e : AnimationEngine::log()) durations.push_back(e.duration);
    // The outer 0.2 s entry comes before the nested 0.1 s one, although the nested call is made
    // inside the outer block.
    EXPECT_EQ(durations, (std::vector<double>{0.15, 0.2, 0.1, 0.15}));
}

TEST_F(ViewTest, InterruptedAnimationsCompleteWithFinishedNo) {
    auto view = makeView(0, 0, 10, 10);
    std::vector<std::string> results;
    // Builds completions that append their name with :YES or :NO; the name is a pointer to a
    // string literal captured by value.
    auto record = [&](const char* name) {
        return [&results, name](bool f) {
            results.push_back(std::string(name) + (f ? ":YES" : ":NO"));
        };
    };

    // A later animation of the same property replaces the earlier one.
    UIView::animateWithDuration(
        0.5, [&] { view->setAlpha(0); }, record("first"));
    AnimationEngine::advance(0.1);
    // Animating alpha again at 0.1 s replaces the first fade, whose completion is queued with
    // finished false.
    UIView::animateWithDuration(
        0.5, [&] { view->setAlpha(1); }, record("second"));
    AnimationEngine::flush();
    EXPECT_EQ(results, std::vector<std::string>{"first:NO"});
    // The replacement runs its own full 0.5 s from when it started.
    AnimationEngine::advance(0.5);
    EXPECT_EQ(results, (std::vector<std::string>{"first:NO", "second:YES"}));

    // Removing the layer's animations stops them unfinished.
    results.clear();
    UIView::animateWithDuration(
        0.5, [&] { view->setCenter(CGPointMake(1, 1)); }, record("moved"));
    // Unlike the replacement above, removal by the layer does not call the completion inside
    // removeAllAnimations.
    view->layer()->removeAllAnimations();
    EXPECT_TRUE(results.empty());  // told at the next delivery, not inside the call
    AnimationEngine::flush();
    EXPECT_EQ(results, std::vector<std::string>{"moved:NO"});

    // The test hooks: interrupt one view, interrupt all, complete all.
    results.clear();
    auto other = makeView(0, 0, 1, 1);
    UIView::animateWithDuration(
        1, [&] { view->setAlpha(0.3); }, record("a"));
    UIView::animateWithDuration(
        1, [&] { other->setAlpha(0.3); }, record("b"));
    // The interrupt hook reports at once with finished false, without a flush.
    AnimationEngine::interrupt(*view);
    EXPECT_EQ(results, std::vector<std::string>{"a:NO"});
    // The view's animation was already stopped, so only b is reported now.
    AnimationEngine::interruptAll();
    EXPECT_EQ(results, (std::vector<std::string>{"a:NO", "b:NO"}));
    UIView::animateWithDuration(
        1, [&] { view->setAlpha(0.7); },
        [&](bool f) {
            results.push_back(f ? "c:YES" : "c:NO");
            // A completion that starts another animation leaves it running.
            UIView::animateWithDuration(
                1, [&] { view->setAlpha(0.1); }, record("d"));
        });
    // completeAll ends c with finished true; d, started inside c's completion, is not completed
    // and keeps running.
    AnimationEngine::completeAll();
    EXPECT_EQ(results.back(), "c:YES");
    EXPECT_EQ(AnimationEngine::runningCount(), 1u);
    // d ends after its own 1 s.
    AnimationEngine::advance(1);
    EXPECT_EQ(results.back(), "d:YES");

    // Setting a property twice in one block is no interruption; the block runs from the
    // value before its first change.
    results.clear();
    // Sets the model to 1 outside any block, so the animation below starts from 1.
    view->setAlpha(1);
    UIView::animateWithDuration(
        0.2,
        [&] {
            // Both changes fall in one block: the animation goes from 1 to 0 and the 0.5 is no
            // start value, so at 0.1 s, half time, ease-in-ease-out shows 0.5 and only one
            // completion, with YES, is reported.
            view->setAlpha(0.5);
            view->setAlpha(0);
        },
        record("twice"));
    AnimationEngine::advance(0.1);
    EXPECT_NEAR(shownAlpha(*view), 0.5, 1e-9);
    AnimationEngine::advance(0.1);
    EXPECT_EQ(results, std::vector<std::string>{"twice:YES"});
}

// A block that changes nothing and a zero duration both start no animation and add no log entry,
// yet their completions still wait for the next pass and then report YES.
TEST_F(ViewTest, BlocksWithoutChangesCompleteAtTheNextPass) {
    std::vector<int> finished;
    UIView::animateWithDuration(
        0.3, [] {}, [&](bool f) { finished.push_back(f); });
    auto view = makeView(0, 0, 1, 1);
    UIView::animateWithDuration(
        0, [&] { view->setAlpha(0.5); }, [&](bool f) { finished.push_back(f); });
    // The zero-duration change is in the model at once.
    EXPECT_EQ(view->alpha(), 0.5);
    EXPECT_TRUE(finished.empty());
    // The fixture's pump delivers both waiting completions.
    pump();
    EXPECT_EQ(finished, (std::vector<int>{1, 1}));
    EXPECT_TRUE(AnimationEngine::log().empty());

    // With animations switched off, changes apply without animating.
    UIView::performWithoutAnimation(
        [&] { UIView::animateWithDuration(1, [&] { view->setAlpha(0.1); }); });
    EXPECT_EQ(AnimationEngine::runningCount(), 0u);
    EXPECT_TRUE(UIView::areAnimationsEnabled());
}

// 0.25 s linear fade delayed by 0.5 s: during the delay the screen holds the old alpha although
// the model is already 0.
TEST_F(ViewTest, DelayedAnimationsHoldTheirStartValue) {
    auto view = makeView(0, 0, 10, 10);
    bool done = false;
    UIView::animateWithDuration(
        0.25, 0.5, UIViewAnimationOptionCurveLinear | UIViewAnimationOptionAllowUserInteraction,
        [&] { view->setAlpha(0); }, [&](bool f) { done = f; });
    AnimationEngine::advance(0.4);
    EXPECT_NEAR(shownAlpha(*view), 1, 1e-9);
    // The clock reaches 0.625 s, 0.125 s into the 0.25 s run; linear gives half the change, 0.5.
    AnimationEngine::advance(0.1 + 0.125);
    EXPECT_NEAR(shownAlpha(*view), 0.5, 1e-9);  // linear
    EXPECT_FALSE(done);
    // At 0.75 s, delay plus duration, the completion runs.
    AnimationEngine::advance(0.125);
    EXPECT_TRUE(done);
    ASSERT_EQ(AnimationEngine::log().size(), 1u);
    EXPECT_NEAR(AnimationEngine::log()[0].delay, 0.5, 1e-9);
    // The options are logged exactly as passed.
    EXPECT_EQ(AnimationEngine::log()[0].options,
              UIViewAnimationOptionCurveLinear | UIViewAnimationOptionAllowUserInteraction);
}

// Nested begin/commit animations: the outer moves the knob for 0.1 s and carries a context
// pointer; the inner fades it for 0.1 s after a 0.1 s delay, so it ends at 0.2 s.
TEST_F(ViewTest, BeginCommitAnimationsReportTheirStop) {
    auto knob = makeView(0, 0, 30, 30);
    std::vector<std::string> stops;
    int context = 7;
    // Two nested 0.1 s animations, as a switch does.
    UIView::beginAnimations("outer", &context);
    UIView::setAnimationDuration(0.1);
    // The handler gets the identifier, the finished flag and the context given to beginAnimations;
    // ":ctx" proves the pointer arrives unchanged.
    UIView::setAnimationDidStopHandler([&](const std::string& id, bool finished, void* ctx) {
        stops.push_back(id + (finished ? ":YES" : ":NO") + (ctx == &context ? ":ctx" : ""));
    });
    knob->setCenter(CGPointMake(-27.5, 15));
    UIView::beginAnimations("inner", nullptr);
    UIView::setAnimationDuration(0.1);
    UIView::setAnimationDelay(0.1);
    UIView::setAnimationDidStopHandler([&](const std::string& id, bool finished, void*) {
        stops.push_back(id + (finished ? ":YES" : ":NO"));
    });
    knob->setAlpha(0.5);
    UIView::commitAnimations();
    UIView::commitAnimations();
    UIView::commitAnimations();  // unbalanced: ignored
    AnimationEngine::advance(0.1);
    EXPECT_EQ(stops, std::vector<std::string>{"outer:YES:ctx"});
    // The inner animation's delay puts its stop 0.1 s after the outer one's.
    AnimationEngine::advance(0.1);
    EXPECT_EQ(stops, (std::vector<std::string>{"outer:YES:ctx", "inner:YES"}));
    // The default duration is 0.2 s.
    UIView::beginAnimations("default");
    knob->setAlpha(1);
    UIView::commitAnimations();
    EXPECT_DOUBLE_EQ(AnimationEngine::log().back().duration, 0.2);
}

// A layer animation leaves the model untouched, tells its delegate of start and stop, and is
// removed at its end unless told otherwise.
TEST_F(ViewTest, LayerAnimationsLeaveTheModelAndTellTheirDelegate) {
    auto layer = CALayer::layer();
    layer->setBounds(CGRectMake(0, 0, 10, 10));
    auto observer = std::make_shared<AnimationObserver>();
    auto spin = CABasicAnimation::animationWithKeyPath("transform.rotation.z");
    spin->setFromValue(0.0);
    spin->setToValue(M_PI);
    spin->setDuration(1);
    spin->setDelegate(observer);
    layer->addAnimation(spin, "spin");
    EXPECT_TRUE(observer->events.empty());
    // Start is delivered by an advance, even of zero, not by addAnimation.
    AnimationEngine::advance(0);
    EXPECT_EQ(observer->events, std::vector<std::string>{"start"});
    AnimationEngine::advance(0.5);
    // Half of 1 s rotating from 0 to π shows π/2.
    EXPECT_NEAR(CGAffineTransformGetAngle(layer->presentationLayer()->affineTransform()), M_PI / 2,
                1e-9);
    EXPECT_TRUE(CGAffineTransformIsIdentity(layer->affineTransform()));  // the model stays
    ASSERT_TRUE(layer->animationForKey("spin"));
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"spin"});
    // At 1 s the spin stops with finished true and its key is gone.
    AnimationEngine::advance(0.5);
    EXPECT_EQ(observer->events, (std::vector<std::string>{"start", "stop:YES"}));
    EXPECT_FALSE(layer->animationForKey("spin"));

    // Repeating for ever: never stops by itself; removing it stops it unfinished.
    observer->events.clear();
    auto forever = CABasicAnimation::animationWithKeyPath("transform.rotation.z");
    forever->setToValue(2 * M_PI);
    // A repeat count of CGFLOAT_MAX never runs out, so even 1000 s produce no stop.
    forever->setRepeatCount(CGFLOAT_MAX);
    forever->setDelegate(observer);
    layer->addAnimation(forever, "");  // the empty key is a key
    AnimationEngine::advance(1000);
    EXPECT_EQ(observer->events, std::vector<std::string>{"start"});
    layer->removeAnimationForKey("");
    // Removal is reported with finished false at the next flush.
    AnimationEngine::flush();
    EXPECT_EQ(observer->events, (std::vector<std::string>{"start", "stop:NO"}));

    // Kept after the end with a forwards fill: the end value stays on screen.
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setToValue(0.25);
    fade->setRemovedOnCompletion(false);
    fade->setFillMode(CAFillMode::Forwards);
    layer->addAnimation(fade, "fade");
    AnimationEngine::advance(CAAnimation::kDefaultDuration);
    // Kept and filled forwards, the animation shows 0.25 while the model still holds 1.
    EXPECT_EQ(layer->opacity(), 1);
    EXPECT_NEAR(layer->presentationLayer()->opacity(), 0.25, 1e-9);
    EXPECT_TRUE(layer->animationForKey("fade"));
    // A finished, kept animation is no longer counted as running.
    EXPECT_EQ(AnimationEngine::runningCount(), 0u);

    // Autoreversing returns to the start.
    auto pulse = CABasicAnimation::animationWithKeyPath("position.x");
    pulse->setFromValue(0.0);
    pulse->setToValue(10.0);
    pulse->setDuration(1);
    pulse->setAutoreverses(true);
    layer->addAnimation(pulse, "pulse");
    AnimationEngine::advance(1.5);
    EXPECT_NEAR(layer->presentationLayer()->position().x, 5, 1e-9);
    AnimationEngine::advance(0.5);
    EXPECT_FALSE(layer->animationForKey("pulse"));
}

// A group of "bounds.size" and "transform.translation.y" grows a bar out of its zero line.
TEST_F(ViewTest, AnimationGroupsRunTheirMembersTogether) {
    auto bar = CALayer::layer();
    // The frame gives bounds of 20 × 100, which the model keeps throughout.
    bar->setFrame(CGRectMake(0, 0, 20, 100));
    auto observer = std::make_shared<AnimationObserver>();
    auto size = CABasicAnimation::animationWithKeyPath("bounds.size");
    size->setFromValue(CGSizeMake(20, 0));
    size->setToValue(CGSizeMake(20, 100));
    auto move = CABasicAnimation::animationWithKeyPath("transform.translation.y");
    move->setFromValue(50.0);
    move->setToValue(0.0);
    // The group's 1 s duration paces both members, which set none of their own; at 0.5 s height is
    // half of 100 and ty half-way from 50 to 0, i.e. 25.
    auto group = CAAnimationGroup::animation();
    group->setAnimations({size, move});
    group->setDuration(1);
    group->setDelegate(observer);
    bar->addAnimation(group, "");
    AnimationEngine::advance(0.5);
    auto shown = bar->presentationLayer();
    EXPECT_NEAR(shown->bounds().size.height, 50, 1e-9);
    EXPECT_NEAR(shown->affineTransform().ty, 25, 1e-9);
    // The whole group is one log entry whose key path joins its members' paths with a comma.
    EXPECT_EQ(AnimationEngine::log().back().keyPath, "bounds.size,transform.translation.y");
    AnimationEngine::advance(0.5);
    EXPECT_EQ(observer->events, (std::vector<std::string>{"start", "stop:YES"}));
    // After the group ends the model still has the height set by setFrame.
    EXPECT_NEAR(bar->bounds().size.height, 100, 1e-9);
}

// A transition puts the new view in the place of the old one right away and calls its completion
// after the duration.
TEST_F(ViewTest, TransitionsSwapViewsAndCompleteAfterTheirDuration) {
    auto container = makeView(0, 0, 100, 100);
    auto front = makeView(0, 0, 100, 100), back = makeView(0, 0, 100, 100);
    auto sibling = makeView(0, 0, 5, 5);
    container->addSubview(front);
    container->addSubview(sibling);
    std::vector<int> finished;
    UIView::transitionFromView(
        front.get(), back, 0.5,
        UIViewAnimationOptionTransitionFlipFromLeft | UIViewAnimationOptionAllowAnimatedContent,
        [&](bool f) { finished.push_back(f); });
    ASSERT_EQ(container->subviews().size(), 2u);
    EXPECT_EQ(container->subviews()[0], back);  // in the place of the view it replaces
    // The replaced view is taken out of the container at once, not at the end.
    EXPECT_EQ(front->superview(), nullptr);
    // At 0.49 s the 0.5 s transition has not ended; the next 0.01 s ends it.
    AnimationEngine::advance(0.49);
    EXPECT_TRUE(finished.empty());
    AnimationEngine::advance(0.01);
    EXPECT_EQ(finished, std::vector<int>{1});
    const auto& entry = AnimationEngine::log().back();
    EXPECT_EQ(entry.kind, AnimationLogEntry::Kind::Transition);
    EXPECT_EQ(entry.keyPath, "flipFromLeft");
    // The transition is logged against the container, not against either view swapped.
    EXPECT_EQ(entry.view, container.get());
    EXPECT_DOUBLE_EQ(entry.duration, 0.5);

    // Flip from top, showing and hiding instead of moving.
    UIView::transitionFromView(
        back.get(), front, 0.5,
        UIViewAnimationOptionTransitionFlipFromTop | UIViewAnimationOptionShowHideTransitionViews,
        [&](bool f) { finished.push_back(f); });
    // With ShowHideTransitionViews the old view is hidden instead of removed, and the new one is
    // not inserted.
    EXPECT_TRUE(back->isHidden());
    EXPECT_EQ(front->superview(), nullptr);  // show/hide does not insert
    EXPECT_EQ(AnimationEngine::log().back().keyPath, "flipFromTop");
    // Interrupting ends the second transition with finished false.
    AnimationEngine::interruptAll();
    EXPECT_EQ(finished, (std::vector<int>{1, 0}));
}

// A completion told of its interruption may let go of the last hold on a view whose own
// animation is still to be interrupted: the rest are stopped all the same.
TEST_F(ViewTest, InterruptingAllSurvivesACompletionThatFreesAnotherAnimatedView) {
    auto view = makeView(0, 0, 10, 10);
    auto spinner = makeView(0, 0, 10, 10);
    std::vector<std::string> results;
    UIView::animateWithDuration(
        1, [&] { view->setAlpha(0.3); },
        [&results, &spinner](bool f) {
            results.push_back(f ? "moved:YES" : "moved:NO");
            spinner.reset();
        });
    auto turn = CABasicAnimation::animationWithKeyPath("transform.rotation.z");
    turn->setToValue(6.28);
    turn->setDuration(1);
    // A billion repeats mean the turn cannot end by itself in this test; only interruptAll stops
    // it.
    turn->setRepeatCount(1e9);
    spinner->layer()->addAnimation(turn, "turn");
    AnimationEngine::interruptAll();
    EXPECT_EQ(results, std::vector<std::string>{"moved:NO"});
    EXPECT_FALSE(spinner);
    // Nothing is left running, although the spinner vanished during the interrupt pass.
    EXPECT_EQ(AnimationEngine::runningCount(), 0u);
}

// evaluate(t) maps elapsed fraction to progress: ease-in and ease-out mirror each other (0.3153 +
// 0.6847 = 1), ease-in-ease-out passes 0.5 at half time, and t past 1 is clamped, so linear at 2
// gives 1.
TEST_F(ViewTest, TimingFunctionsPaceTheirAnimations) {
    using Name = CAMediaTimingFunction::Name;
    struct Case {
        Name name;
        double t;
        double expected;
    };
    const Case cases[] = {
        {Name::Linear, 0.3, 0.3},     {Name::EaseInEaseOut, 0.5, 0.5},
        {Name::EaseInEaseOut, 0, 0},  {Name::EaseInEaseOut, 1, 1},
        {Name::EaseIn, 0.5, 0.3153},  {Name::EaseOut, 0.5, 0.6847},
        {Name::Default, 0.5, 0.8024}, {Name::Linear, 2, 1},
    };
    for (const auto& c : cases) {
        // The name, as an int, and t are streamed so a failing row can be told apart.
        EXPECT_NEAR(CAMediaTimingFunction::functionWithName(c.name).evaluate(c.t), c.expected, 1e-3)
            << static_cast<int>(c.name) << " at " << c.t;
    }
    // The keyboard's curve (7) paces like ease-in-ease-out.
    auto view = makeView(0, 0, 1, 1);
    // The curve sits in the options shifted left by 16, so 7u << 16 selects curve 7.
    UIView::animateWithDuration(
        1, 0, 7u << 16, [&] { view->setAlpha(0); }, nullptr);
    AnimationEngine::advance(0.25);
    EXPECT_NEAR(shownAlpha(*view),
                1 - CAMediaTimingFunction::functionWithName(Name::EaseInEaseOut).evaluate(0.25),
                1e-9);
}

// One linear 1 s block changes frame, colour and transform, so at 0.5 s each is exactly half-way.
TEST_F(ViewTest, AnimatedFramesAndColoursInterpolate) {
    auto view = makeView(0, 0, 100, 100);
    view->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    UIView::animateWithDuration(
        1, 0, UIViewAnimationOptionCurveLinear,
        [&] {
            view->setFrame(CGRectMake(100, 0, 200, 100));
            view->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1));
            view->setTransform(CGAffineTransformMakeScale(0.5, 0.5));
        },
        nullptr);
    AnimationEngine::advance(0.5);
    auto shown = view->layer()->presentationLayer();
    // Width goes from 100 to 200; half-way is 150.
    EXPECT_NEAR(shown->bounds().size.width, 150, 1e-9);
    // The center goes from (50, 50) to (200, 50); half-way is (125, 50).
    EXPECT_POINT_NEAR(shown->position(), 125, 50);
    ASSERT_TRUE(shown->backgroundColor().has_value());
    EXPECT_NEAR(shown->backgroundColor()->red, 0.5, 1e-9);
    EXPECT_NEAR(shown->backgroundColor()->blue, 0.5, 1e-9);
    // The scale goes from 1 to 0.5, so a is 0.75 at half time.
    EXPECT_NEAR(shown->affineTransform().a, 0.75, 1e-9);
    std::vector<std::string> keys;
    for (const auto& e : AnimationEngine::log()) keys.push_back(e.keyPath);
    // setFrame is logged as position and bounds, followed by the colour and the transform, in the
    // order set.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"position", "bounds", "backgroundColor", "transform"}));
}
