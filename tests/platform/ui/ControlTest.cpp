#include <gtest/gtest.h>

#include "EventTestSupport.h"
#include "UIControl.h"
#include "UIGestureRecognizer.h"

namespace {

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
    control.sendActionsForControlEvents(UIControlEventTouchUpInside | UIControlEventValueChanged);
    EXPECT_EQ(log, (EventLog{"a1", "b1", "a2"}));
    EXPECT_EQ(control.allTargets(), (std::vector<const void*>{&a, &b}));
    EXPECT_EQ(control.allControlEvents(),
              UIControlEventTouchUpInside | UIControlEventValueChanged | 0x100000u);
    EXPECT_EQ(control.actionsForTarget(&a, UIControlEventValueChanged),
              (std::vector<std::string>{"a2"}));
    EXPECT_EQ(control.actionsForTarget(&a, 0x100000), (std::vector<std::string>{"a1"}));

    log.clear();
    control.sendActionsForControlEvents(0x100000);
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
        control.removeTarget(c.anyTarget ? nullptr : &a, c.action, c.events);
        control.sendActionsForControlEvents(UIControlEventAllEvents);
        EXPECT_EQ(log, c.expectedAfter);
    }
}

// Remaps one mask to another and keeps outside targets out, as some controls do.
class RemappingControl : public UIControl {
public:
    static constexpr unsigned kPrivate = 0x100000;
    void addTarget(const void* target, UIControlAction action, unsigned events) override {
        if (target != this && (events & UIControlEventEditingChanged)) {
            events = (events & ~UIControlEventEditingChanged) | kPrivate;
        }
        UIControl::addTarget(target, std::move(action), events);
    }
    std::vector<std::string> sent;
    void sendAction(const UIControlAction& action, const void* target, UIEvent* event) override {
        sent.push_back(action.name);
        UIControl::sendAction(action, target, event);
    }
};

TEST_F(EventTest, SubclassesRemapMasksAndSeeEverySentAction) {
    RemappingControl control;
    int target = 0;
    control.addTarget(&target, logAction(log, "changed"), UIControlEventEditingChanged);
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
    bool beginTrackingWithTouch(UITouch&, UIEvent*) override {
        m_log.push_back(std::string("begin highlighted=") + (isHighlighted() ? "1" : "0"));
        return true;
    }
    bool continueTrackingWithTouch(UITouch&, UIEvent*) override {
        m_log.push_back(std::string("continue inside=") + (isTouchInside() ? "1" : "0"));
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
        for (const auto& [bit, name] : events) control->addTarget(this, logAction(log, name), bit);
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
        EXPECT_FALSE(control->isHighlighted());
        EXPECT_FALSE(control->isTracking());
        EXPECT_EQ(log, c.expected);
        control->removeFromSuperview();
    }
}

TEST_F(EventTest, ADisabledControlIgnoresTouchesAndStateBitsCombine) {
    auto control = std::make_shared<UIControl>(CGRectMake(0, 0, 50, 50));
    window->addSubview(control);
    control->addTarget(this, logAction(log, "up"), UIControlEventAllTouchEvents);
    control->setEnabled(false);
    control->setSelected(true);
    EXPECT_EQ(control->state(), UIControlStateDisabled | UIControlStateSelected);
    HeadlessHost::tap(CGPointMake(10, 10));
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
    HeadlessHost::tap(CGPointMake(20, 20));
    HeadlessHost::tap(CGPointMake(200, 200));
    EXPECT_EQ(log, (EventLog{"up-inside", "tap"}));
}

}  // namespace
