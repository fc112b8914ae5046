/*
 * Provides the shared EventLog, a Logging template that records each touch call under a name and
 * forwards to the wrapped base only when passOn is set, and the EventTest fixture. Views and
 * controllers write to the log by reference, so the fixture's log member has to outlive every
 * logging view built through addLogging. SetUp must make the window key before a test injects
 * touches. TearDown cancels touches and resigns any first responder before dropping the window and
 * calling the base teardown.
 */
#pragma once
// Views, controllers and a fixture for tests of touches, controls and gestures: a key
// window of 320 × 480 and views that log what reaches them.

#include <memory>
#include <string>
#include <vector>

#include "HeadlessHost.h"
#include "UIEvent.h"
#include "UIViewController.h"
#include "UIWindow.h"
#include "ViewTestSupport.h"

using EventLog = std::vector<std::string>;

// Returns the same lower-case words that Logging writes. "?" is returned only for a value outside
// the listed phases.
inline const char* phaseName(UITouchPhase phase) {
    switch (phase) {
        case UITouchPhase::Began:
            return "began";
        case UITouchPhase::Moved:
            return "moved";
        case UITouchPhase::Stationary:
            return "stationary";
        case UITouchPhase::Ended:
            return "ended";
        case UITouchPhase::Cancelled:
            return "cancelled";
    }
    return "?";
}

// Logs "<name> <phase>" for each touch method; passes touches on when asked to.
template <class Base>
class Logging : public Base {
public:
    // Every argument after the name goes to Base. For example, LoggingView(log, "outer", frame)
    // constructs UIView(frame).
    template <class... Args>
    Logging(EventLog& log, std::string name, Args&&... args)
        : Base(std::forward<Args>(args)...), m_log(log), m_name(std::move(name)) {}
    bool passOn = false;
    void touchesBegan(const UITouchSet& t, UIEvent* e) override { note("began", t, e); }
    void touchesMoved(const UITouchSet& t, UIEvent* e) override { note("moved", t, e); }
    void touchesEnded(const UITouchSet& t, UIEvent* e) override { note("ended", t, e); }
    void touchesCancelled(const UITouchSet& t, UIEvent* e) override { note("cancelled", t, e); }

private:
    // A call with more than one touch gets a count suffix, so two touches give "left began x2".
    // The matching base method runs only when passOn is set, and that is what carries a touch
    // further along the responder chain.
    void note(const char* what, const UITouchSet& touches, UIEvent* event) {
        m_log.push_back(m_name + " " + what +
                        (touches.size() > 1 ? " x" + std::to_string(touches.size()) : ""));
        if (!passOn) return;
        const std::string w = what;
        if (w == "began") Base::touchesBegan(touches, event);
        if (w == "moved") Base::touchesMoved(touches, event);
        if (w == "ended") Base::touchesEnded(touches, event);
        if (w == "cancelled") Base::touchesCancelled(touches, event);
    }
    EventLog& m_log;
    std::string m_name;
};

using LoggingView = Logging<UIView>;

class EventTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Touches are cancelled while the window and its views still exist, so every view still
        // present is sent its cancel before the window goes.
        HeadlessHost::cancelAllTouches();
        if (auto* r = UIResponder::currentFirstResponder()) r->resignFirstResponder();
        window.reset();
        ViewTest::TearDown();
    }
    // Creates the view on the fixture's log and attaches it. The returned pointer shares ownership
    // with the parent.
    std::shared_ptr<LoggingView> addLogging(UIView& parent, const std::string& name, CGRect frame) {
        auto v = std::make_shared<LoggingView>(log, name, frame);
        parent.addSubview(v);
        return v;
    }

    std::shared_ptr<UIWindow> window;
    EventLog log;
};
