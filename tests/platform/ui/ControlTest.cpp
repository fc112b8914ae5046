/*
 * Tests target-action dispatch, touch tracking and state display on controls, buttons and labels
 * under the EventTest fixture, which supplies an event log and a window. logAction turns a name
 * into an action that appends that name to the log, so expectations compare the sequence of logged
 * names. Subclasses override registration, sending, tracking and layout hooks to expose the order
 * in which the base classes call them. Touches, taps and clock steps come from HeadlessHost and
 * Clock, driving the controls through the window.
 */
#include <gtest/gtest.h>

#include "EventTestSupport.h"
#include "UIControl.h"
#include "UIGestureRecognizer.h"

namespace {

// Copies the name into the closure but holds log by reference, so the log must outlive every
// control the action is added to.
UIControlAction logAction(EventLog& log, const std::string& name) {
    return {name, [&log, name](UIControl&, UIEvent*) { log.push_back(name); }};
}

TEST_F(EventTest, ActionsAreSentInRegistrationOrder) {
    UIControl control;
    int a = 0, b = 0;
    control.addTarget(&a, logAction(log, "a1"), UIControlEventTouchUpInside);
    control.addTarget(&b, logAction(log, "b1"),
                      UIControlEventTouchUpInside | UIControlEventValueChanged);
    control.addTarget(&a, logAction(log, "a2"), UIControlEventValueChanged);
    control.addTarget(&a, logAction(log, "a1"), 0x100000);  // joins a1's registration
    // b1 is registered for both sent events yet runs once, and the actions run in the order they
    // were added, not by which bit matched.
    control.sendActionsForControlEvents(UIControlEventTouchUpInside | UIControlEventValueChanged);
    EXPECT_EQ(log, (EventLog{"a1", "b1", "a2"}));
    // Each target appears once, in the order of its first registration.
    EXPECT_EQ(control.allTargets(), (std::vector<const void*>{&a, &b}));
    EXPECT_EQ(control.allControlEvents(),
              UIControlEventTouchUpInside | UIControlEventValueChanged | 0x100000u);
    // a1 holds touch-up-inside and 0x100000 after joining, so only a2 answers the value-changed
    // query.
    EXPECT_EQ(control.actionsForTarget(&a, UIControlEventValueChanged),
              (std::vector<std::string>{"a2"}));
    EXPECT_EQ(control.actionsForTarget(&a, 0x100000), (std::vector<std::string>{"a1"}));

    log.clear();
    control.sendActionsForControlEvents(0x100000);
    // Sending the joined bit alone fires a1 and nothing else.
    EXPECT_EQ(log, (EventLog{"a1"}));
}

TEST_F(EventTest, RemovingTargetsByTargetActionAndMask) {
    struct Case {
        const char* name;
        bool anyTarget;
        const char* action;
        unsigned events;
        EventLog expectedAfter;
    };
    const Case cases[] = {
        {"one action of one target", false, "a1", UIControlEventAllEvents, {"b1", "a2"}},
        {"every action of one target", false, "", UIControlEventAllEvents, {"b1"}},
        {"part of a mask", false, "", UIControlEventTouchUpInside, {"b1", "a2"}},
        {"every target", true, "", UIControlEventAllEvents, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UIControl control;
        int a = 0, b = 0;
        log.clear();
        control.addTarget(&a, logAction(log, "a1"), UIControlEventTouchUpInside);
        control.addTarget(&b, logAction(log, "b1"), UIControlEventTouchUpInside);
        control.addTarget(&a, logAction(log, "a2"),
                          UIControlEventTouchUpInside | UIControlEventValueChanged);
        // An empty action name removes every action of the target, a null target removes from
        // every target, and the mask removes only its bits: in "part of a mask", a1 had only
        // touch-up-inside and goes, while a2 keeps value-changed and still fires.
        control.removeTarget(c.anyTarget ? nullptr : &a, c.action, c.events);
        control.sendActionsForControlEvents(UIControlEventAllEvents);
        EXPECT_EQ(log, c.expectedAfter);
    }
}

// Remaps one mask to another and keeps outside targets out, as some controls do.
class RemappingControl : public UIControl {
public:
    static constexpr unsigned kPrivate = 0x100000;
    // Targets other than the control itself have the editing-changed bit swapped for kPrivate; the
    // control registering on itself keeps the bit as given.
    void addTarget(const void* target, UIControlAction action, unsigned events) override {
        if (target != this && (events & UIControlEventEditingChanged)) {
            events = (events & ~UIControlEventEditingChanged) | kPrivate;
        }
        UIControl::addTarget(target, std::move(action), events);
    }
    std::vector<std::string> sent;
    // Records every action name before the base class sends it, so the test can see what actually
    // went out.
    void sendAction(const UIControlAction& action, const void* target, UIEvent* event) override {
        sent.push_back(action.name);
        UIControl::sendAction(action, target, event);
    }
};

TEST_F(EventTest, SubclassesRemapMasksAndSeeEverySentAction) {
    RemappingControl control;
    int target = 0;
    control.addTarget(&target, logAction(log, "changed"), UIControlEventEditingChanged);
    // Only kPrivate is registered, so sending editing-changed reaches nothing while sending
    // kPrivate reaches the action.
    EXPECT_EQ(control.allControlEvents(), RemappingControl::kPrivate);
    control.sendActionsForControlEvents(UIControlEventEditingChanged);
    EXPECT_TRUE(log.empty());
    control.sendActionsForControlEvents(RemappingControl::kPrivate);
    EXPECT_EQ(log, (EventLog{"changed"}));
    EXPECT_EQ(control.sent, (std::vector<std::string>{"changed"}));
}

class TrackingControl : public UIControl {
public:
    explicit TrackingControl(EventLog& log, CGRect frame) : UIControl(frame), m_log(log) {}
    bool continueTracking = true;
    // Logging highlighted=0 shows the control calls this before highlighting itself.
    bool beginTrackingWithTouch(UITouch&, UIEvent*) override {
        m_log.push_back(std::string("begin highlighted=") + (isHighlighted() ? "1" : "0"));
        return true;
    }
    bool continueTrackingWithTouch(UITouch&, UIEvent*) override {
        m_log.push_back(std::string("continue inside=") + (isTouchInside() ? "1" : "0"));
        // Returning continueTracking lets a test stop tracking early; every case here leaves it
        // true.
        return continueTracking;
    }
    void endTrackingWithTouch(UITouch*, UIEvent*) override {
        // Toggles before the control sends its own touch-up.
        setSelected(!isSelected());
        m_log.push_back("end");
    }
    void cancelTrackingWithEvent(UIEvent*) override { m_log.push_back("cancel"); }

private:
    EventLog& m_log;
};

struct TrackCase {
    const char* name;
    std::vector<CGPoint> moves;
    bool cancel;
    EventLog expected;
};

TEST_F(EventTest, ControlsTrackTouchesAndSendTouchEvents) {
    // The logs show each tracking callback coming before the control events it leads to,
    // drag-inside or drag-outside before enter or exit, and a cancel ending without endTracking or
    // any touch-up.
    const TrackCase cases[] = {
        {"tap", {}, false, {"begin highlighted=0", "down", "end", "up-inside selected=1"}},
        {"drag out and back",
         {{300, 300}, {60, 60}},
         false,
         {"begin highlighted=0", "down", "continue inside=0", "drag-outside", "exit",
          "continue inside=1", "drag-inside", "enter", "end", "up-inside selected=1"}},
        {"lift outside",
         {{300, 300}},
         false,
         {"begin highlighted=0", "down", "continue inside=0", "drag-outside", "exit", "end",
          "up-outside"}},
        {"within the margin counts as inside",
         {{140, 60}},
         false,
         {"begin highlighted=0", "down", "continue inside=1", "drag-inside", "end",
          "up-inside selected=1"}},
        {"cancelled", {}, true, {"begin highlighted=0", "down", "cancel", "cancel-event"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // The frame spans 50 to 90 on both axes and the touch lands at (60, 60); the margin case
        // moves to (140, 60), 50 points past the right edge, and is still reported inside.
        auto control = std::make_shared<TrackingControl>(log, CGRectMake(50, 50, 40, 40));
        window->addSubview(control);
        TrackingControl* raw = control.get();
        const std::pair<unsigned, const char*> events[] = {
            {UIControlEventTouchDown, "down"},
            {UIControlEventTouchDragInside, "drag-inside"},
            {UIControlEventTouchDragOutside, "drag-outside"},
            {UIControlEventTouchDragExit, "exit"},
            {UIControlEventTouchDragEnter, "enter"},
            {UIControlEventTouchUpOutside, "up-outside"},
            {UIControlEventTouchCancel, "cancel-event"},
        };
        // Every target is the fixture; which event fired is read from the name each action logs.
        for (const auto& [bit, name] : events) control->addTarget(this, logAction(log, name), bit);
        // Reading selected through the raw pointer at send time shows endTracking's toggle has
        // already run.
        control->addTarget(this,
                           {"upInside",
                            [this, raw](UIControl&, UIEvent*) {
                                log.push_back(std::string("up-inside selected=") +
                                              (raw->isSelected() ? "1" : "0"));
                            }},
                           UIControlEventTouchUpInside);
        HeadlessHost::touchDown(CGPointMake(60, 60));
        EXPECT_TRUE(control->isHighlighted());
        EXPECT_TRUE(control->isTracking());
        for (auto p : c.moves) HeadlessHost::touchMove(p);
        if (c.cancel)
            HeadlessHost::touchCancel();
        else
            HeadlessHost::touchUp();
        // Both a lift and a cancel clear highlight and tracking.
        EXPECT_FALSE(control->isHighlighted());
        EXPECT_FALSE(control->isTracking());
        EXPECT_EQ(log, c.expected);
        // Each case adds a new control to the same window, so the old one is taken out first.
        control->removeFromSuperview();
    }
}

TEST_F(EventTest, ADisabledControlIgnoresTouchesAndStateBitsCombine) {
    auto control = std::make_shared<UIControl>(CGRectMake(0, 0, 50, 50));
    window->addSubview(control);
    control->addTarget(this, logAction(log, "up"), UIControlEventAllTouchEvents);
    control->setEnabled(false);
    control->setSelected(true);
    // State bits combine: disabled and selected together equal the OR of both.
    EXPECT_EQ(control->state(), UIControlStateDisabled | UIControlStateSelected);
    HeadlessHost::tap(CGPointMake(10, 10));
    // A disabled control sends nothing for the tap.
    EXPECT_TRUE(log.empty());
    control->setEnabled(true);
    HeadlessHost::tap(CGPointMake(10, 10));
    EXPECT_EQ(log, (EventLog{"up", "up"}));  // touch-down, then touch-up-inside
}

TEST_F(EventTest, ATapRecogniserAboveAControlLeavesTheTapToTheControl) {
    auto container = std::make_shared<UIView>(CGRectMake(0, 0, 300, 300));
    window->addSubview(container);
    auto control = std::make_shared<UIControl>(CGRectMake(10, 10, 50, 50));
    container->addSubview(control);
    control->addTarget(this, logAction(log, "up-inside"), UIControlEventTouchUpInside);
    auto tap = std::make_shared<UITapGestureRecognizer>(
        this, [&](UIGestureRecognizer&) { log.push_back("tap"); });
    container->addGestureRecognizer(tap);
    // The tap inside the control reaches only the control's action; the one at (200, 200) misses
    // the control and reaches only the container's recogniser.
    HeadlessHost::tap(CGPointMake(20, 20));
    HeadlessHost::tap(CGPointMake(200, 200));
    EXPECT_EQ(log, (EventLog{"up-inside", "tap"}));
}

}  // namespace

#include "UIButton.h"
#include "UIGraphics.h"

namespace {

// Builds an image from a fresh bitmap of the given size; each call yields a distinct image, so
// pointer comparisons tell them apart.
std::shared_ptr<UIImage> imageOfSize(double w, double h) {
    return UIImage::imageWithCGImage(
        CGContext::createBitmap(CGSizeMake(w, h), false, 1)->makeImage());
}

TEST_F(EventTest, ButtonsShowTheContentOfTheirState) {
    struct Case {
        const char* name;
        bool highlighted, selected, enabled;
        const char* title;
        bool selectedImage;
    };
    // States without a title or image of their own fall back: selected and highlighted shows the
    // selected ones, disabled the normal ones.
    const Case cases[] = {
        {"normal", false, false, true, "Save", false},
        {"highlighted", true, false, true, "Saving", false},
        {"selected", false, true, true, "Saved", true},
        {"selected and highlighted falls back to selected", true, true, true, "Saved", true},
        {"disabled without a title of its own", false, false, false, "Save", false},
    };
    auto normalImage = imageOfSize(10, 10);
    auto selectedImage = imageOfSize(12, 12);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new button per case keeps state from one case out of the next.
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitle("Save", UIControlStateNormal);
        button->setTitle("Saving", UIControlStateHighlighted);
        button->setTitle("Saved", UIControlStateSelected);
        button->setImage(normalImage, UIControlStateNormal);
        button->setImage(selectedImage, UIControlStateSelected);
        button->setHighlighted(c.highlighted);
        button->setSelected(c.selected);
        button->setEnabled(c.enabled);
        // currentTitle must match the label's text, and currentImage the image view's image.
        EXPECT_EQ(button->currentTitle(), c.title);
        EXPECT_EQ(button->titleLabel()->text(), c.title);
        EXPECT_EQ(button->currentImage(), c.selectedImage ? selectedImage : normalImage);
        EXPECT_EQ(button->imageView()->image(), button->currentImage());
    }
}

TEST_F(EventTest, ButtonLayoutPlacesImageThenTitleWithinTheInsets) {
    auto button = UIButton::buttonWithType(UIButtonType::System);
    button->setFrame(CGRectMake(0, 0, 200, 40));
    button->setImage(imageOfSize(20, 20), UIControlStateNormal);
    button->setTitle("Go", UIControlStateNormal);
    button->layoutIfNeeded();
    const CGRect image = button->imageView()->frame();
    const CGRect title = button->titleLabel()->frame();
    // The 20-point image is centred in 40 points at y = 10, and the title starts where the image
    // ends.
    EXPECT_NEAR(image.origin.y, 10, 1e-9);
    EXPECT_NEAR(CGRectGetMaxX(image), title.origin.x, 1e-9);
    // The block is centred.
    EXPECT_NEAR(image.origin.x + (CGRectGetMaxX(title) - image.origin.x) / 2, 100, 1);

    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    button->setImageEdgeInsets(UIEdgeInsetsMake(0, 8, 0, 0));
    button->layoutIfNeeded();
    // Left alignment with an 8-point left image inset puts the image at x = 8.
    EXPECT_NEAR(button->imageView()->frame().origin.x, 8, 1e-9);
    const CGSize fits = button->sizeThatFits(CGSizeZero);
    // The fitted width is image plus title, leaving out the 8-point image inset.
    EXPECT_NEAR(fits.width, 20 + button->titleLabel()->frame().size.width, 1e-9);
}

// Overrides every layout hook, as screens with their own button shapes do.
class ShapedButton : public UIButton {
public:
    // mutable so the const rect hooks can still record each call.
    mutable std::vector<std::string> asked;
    CGRect backgroundRectForBounds(CGRect bounds) const override {
        asked.push_back("background");
        return CGRectInset(bounds, 2, 2);
    }
    CGRect contentRectForBounds(CGRect bounds) const override {
        asked.push_back("content");
        return CGRectMake(0, 0, bounds.size.width, bounds.size.height / 2);
    }
    CGRect titleRectForContentRect(CGRect content) const override {
        asked.push_back("title");
        return CGRectMake(0, content.size.height, content.size.width, 20);
    }
    CGRect imageRectForContentRect(CGRect content) const override {
        asked.push_back("image");
        return CGRectMake(content.size.width / 2 - 10, 0, 20, 20);
    }
};

TEST_F(EventTest, ButtonLayoutConsultsTheOverriddenRectangles) {
    auto button = std::make_shared<ShapedButton>();
    button->setFrame(CGRectMake(0, 0, 60, 80));
    button->setTitle("Tip", UIControlStateNormal);
    button->setBackgroundImage(imageOfSize(4, 4), UIControlStateNormal);
    button->layoutIfNeeded();
    // Layout asks for background, then content, then image, then title, once each.
    EXPECT_EQ(button->asked, (std::vector<std::string>{"background", "content", "image", "title"}));
    // Content is the top half, 60 by 40; the title sits at its height, y = 40, and the image at 60
    // / 2 - 10 = 20.
    EXPECT_RECT_NEAR(button->titleLabel()->frame(), 0, 40, 60, 20);
    EXPECT_RECT_NEAR(button->imageView()->frame(), 20, 0, 20, 20);
}

TEST_F(EventTest, AButtonHighlightsUnderTheFingerAndSendsTouchUpInside) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(10, 10, 100, 44));
    button->setTitle("OK", UIControlStateNormal);
    button->setTitle("Pressed", UIControlStateHighlighted);
    window->addSubview(button);
    int taps = 0;
    button->addTarget(this,
                      {"tapped",
                       [&](UIControl& sender, UIEvent* event) {
                           EXPECT_EQ(&sender, button.get());
                           EXPECT_NE(event, nullptr);
                           ++taps;
                       }},
                      UIControlEventTouchUpInside);
    // The touch lands inside the frame, so the button highlights and its label shows the
    // highlighted title until the lift.
    HeadlessHost::touchDown(CGPointMake(20, 20));
    EXPECT_EQ(button->titleLabel()->text(), "Pressed");
    HeadlessHost::touchUp();
    EXPECT_EQ(button->titleLabel()->text(), "OK");
    EXPECT_EQ(taps, 1);
    // tapView hits the button and sends a second touch-up-inside; findByText then locates it by
    // its normal title.
    EXPECT_TRUE(HeadlessHost::tapView(*button));
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(HeadlessHost::findByText(*window, "OK"), button.get());
}

}  // namespace

#include "Snapshot.h"
#include "TextMeasure.h"
#include "UILabel.h"

namespace {

TEST_F(EventTest, LabelsShrinkTheirFontToFitDownToTheirMinimum) {
    struct Case {
        const char* name;
        double width;
        bool adjusts;
        double minimumSize;
        double minimumScale;
        double expectedAtMost;
        double expectedAtLeast;
    };
    // "Monthly visit summary" in 12 points is wider than 100 points.
    const Case cases[] = {
        {"not adjusting keeps the font", 100, false, 8, 0, 12, 12},
        {"wide enough keeps the font", 1000, true, 8, 0, 12, 12},
        {"shrinks to fit", 120, true, 4, 0, 11.5, 4},
        {"stops at the minimum size", 10, true, 8, 0, 8, 8},
        {"stops at the minimum scale", 10, true, 0, 0.5, 6, 6},
        {"no minimum: nothing shrinks", 10, true, 0, 0, 12, 12},
    };
    // A minimum scale of 0.5 gives a floor of 6 points; with both minimums zero the label keeps 12
    // points even though the text overflows 10.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UILabel label(CGRectMake(0, 0, c.width, 20));
        label.setFont(UIFont::systemFontOfSize(12));
        label.setText("Monthly visit summary");
        label.setAdjustsFontSizeToFitWidth(c.adjusts);
        label.setMinimumFontSize(c.minimumSize);
        label.setMinimumScaleFactor(c.minimumScale);
        const double size = label.drawingFont()->pointSize();
        EXPECT_LE(size, c.expectedAtMost);
        EXPECT_GE(size, c.expectedAtLeast);
        // When the size lands strictly between the floor and 12, the text must measure no wider
        // than the label.
        if (c.adjusts && size > c.expectedAtLeast && size < 12) {
            EXPECT_LE(measureTextLine(label.text(), *label.drawingFont()).width, c.width);
        }
    }
}

TEST_F(EventTest, ALabelShadowDrawsBeneathTheText) {
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 60, 30));
    label->setText("W");
    label->setFont(UIFont::boldSystemFontOfSize(24));
    label->setTextColor(UIColor::whiteColor());
    label->setShadowColor(UIColor::redColor());
    label->setShadowOffset(CGSizeMake(3, 3));
    auto image = Snapshot::renderView(*label, 1);
    ASSERT_TRUE(image);
    int red = 0;
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x) {
            const auto px = image->pixelAt(x, y);
            // White text has high green, so strongly red opaque pixels can only come from the red
            // shadow.
            if (px.red > 200 && px.green < 60 && px.alpha > 200) ++red;
        }
    EXPECT_GT(red, 5);
}

}  // namespace

namespace {

TEST_F(EventTest, AQuickSecondTapSendsTouchDownRepeat) {
    auto control = std::make_shared<UIControl>(CGRectMake(0, 0, 100, 100));
    window->addSubview(control);
    control->addTarget(this, logAction(log, "down"), UIControlEventTouchDown);
    control->addTarget(this, logAction(log, "repeat"), UIControlEventTouchDownRepeat);
    // The second tap, 2 points from the first with the clock unmoved, sends touch-down and
    // touch-down-repeat.
    HeadlessHost::tapView(*control, CGPointMake(10, 10));
    HeadlessHost::tapView(*control, CGPointMake(12, 10));
    // With the clock a second on, the third tap counts as a fresh touch-down only.
    Clock::advance(1);
    HeadlessHost::tapView(*control, CGPointMake(12, 10));
    EXPECT_EQ(log, (EventLog{"down", "down", "repeat", "down"}));
}

}  // namespace
