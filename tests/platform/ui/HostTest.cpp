/*
 * Tests for HeadlessHost: its lookups for views by tag, text, accessibility label and class, and
 * its simulated tap, long press and swipe, which move the shared Clock as they play out. Each test
 * builds views under the EventTest fixture's window and checks what the host finds or which touch
 * callbacks fire.
 */
#include <gtest/gtest.h>

#include "EventTestSupport.h"
#include "UIButton.h"
#include "UIGestureRecognizer.h"
#include "UILabel.h"

namespace {

TEST_F(EventTest, ViewsAreFoundByClassTagLabelAndTextWhenShown) {
    auto panel = std::make_shared<UIView>(CGRectMake(0, 0, 200, 200));
    window->addSubview(panel);
    auto title = std::make_shared<UILabel>(CGRectMake(0, 0, 100, 20));
    title->setText("Customers");
    title->setTag(7);
    panel->addSubview(title);
    auto button = UIButton::buttonWithType(UIButtonType::System);
    button->setTitle("Add", UIControlStateNormal);
    button->setAccessibilityLabel("add customer");
    panel->addSubview(button);
    // Has text but is hidden, so the search by "Secret" below must skip it.
    auto hidden = std::make_shared<UILabel>();
    hidden->setText("Secret");
    hidden->setHidden(true);
    panel->addSubview(hidden);

    EXPECT_EQ(HeadlessHost::findByTag(*window, 7), title.get());
    EXPECT_EQ(HeadlessHost::findByText(*window, "Customers"), title.get());
    EXPECT_EQ(HeadlessHost::findByText(*window, "Add"), button.get());
    EXPECT_EQ(HeadlessHost::findByAccessibilityLabel(*window, "add customer"), button.get());
    EXPECT_EQ(HeadlessHost::findByText(*window, "Secret"), nullptr);
    // An empty search text matches nothing, not even views that have no text.
    EXPECT_EQ(HeadlessHost::findByText(*window, ""), nullptr);
    // The button's own title label is a label too.
    EXPECT_EQ(HeadlessHost::findByClass<UILabel>(*window).size(), 2u);
    EXPECT_EQ(HeadlessHost::findByClassName(*window, "UIButton").size(), 1u);
    EXPECT_EQ(HeadlessHost::textOf(*button), "Add");
    EXPECT_FALSE(HeadlessHost::isShown(*hidden));
    EXPECT_TRUE(HeadlessHost::isShown(*title));
    EXPECT_EQ(HeadlessHost::mainWindow(), window.get());
}

TEST_F(EventTest, GestureHelpersMoveTheClockAsFingersTakeTime) {
    auto view = addLogging(*window, "view", CGRectMake(0, 0, 320, 480));
    EventLog seen;
    // Records only on Began, so one long press adds one entry whatever later states it passes
    // through.
    auto press = std::make_shared<UILongPressGestureRecognizer>(this, [&](UIGestureRecognizer& r) {
        if (r.state() == UIGestureRecognizerState::Began) seen.push_back("press");
    });
    auto swipe = std::make_shared<UISwipeGestureRecognizer>(
        this, [&](UIGestureRecognizer&) { seen.push_back("swipe"); });
    auto tap = std::make_shared<UITapGestureRecognizer>(
        this, [&](UIGestureRecognizer&) { seen.push_back("tap"); });
    for (auto& r : std::vector<std::shared_ptr<UIGestureRecognizer>>{press, swipe, tap})
        view->addGestureRecognizer(r);
    // The clock is read before the tap so the test can check that the tap took exactly
    // kTapDuration of simulated time.
    const double start = Clock::monotonic();
    HeadlessHost::tap(CGPointMake(100, 100));
    EXPECT_NEAR(Clock::monotonic() - start, HeadlessHost::kTapDuration, 1e-9);
    HeadlessHost::longPress(CGPointMake(100, 100), 0.8);
    HeadlessHost::swipe(CGPointMake(50, 200), CGPointMake(250, 200));
    // Each gesture fired exactly once, in the order it was performed, and none mistook another's
    // touches for its own.
    EXPECT_EQ(seen, (EventLog{"tap", "press", "swipe"}));
    EXPECT_EQ(HeadlessHost::activeTouchCount(), 0u);
}

TEST_F(EventTest, QuickTapsAtOnePlaceCountUp) {
    struct Counter : UIView {
        using UIView::UIView;
        std::vector<int> counts;
        void touchesBegan(const UITouchSet& t, UIEvent*) override {
            counts.push_back(t[0]->tapCount());
        }
    };
    auto view = std::make_shared<Counter>(CGRectMake(0, 0, 320, 480));
    window->addSubview(view);
    HeadlessHost::tap(CGPointMake(10, 10));
    // Two points from the first tap and soon after it, so this counts as the second tap in a row.
    HeadlessHost::tap(CGPointMake(12, 10));
    // A one-second pause ends the run of taps, so the next tap at the same place counts as 1
    // again.
    Clock::advance(1);
    HeadlessHost::tap(CGPointMake(12, 10));
    EXPECT_EQ(view->counts, (std::vector<int>{1, 2, 1}));
}

}  // namespace
