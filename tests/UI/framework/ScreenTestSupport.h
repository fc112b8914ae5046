/*
 * Screens that append each switching hook they receive to one trace vector shared by reference
 * with the fixture, so a test can compare the exact order of calls across several screens. Some
 * overrides only log, while others log and then forward to the base class, so that base handling
 * still runs. Each test gets a fresh headless UI and a manual clock scope. The fill helper builds
 * screens and adds them to a container in list order, bottom to top.
 */
#pragma once
// Screens that log every switching hook they hear, in order, into one shared trace, and a
// fixture with the manual clock and the screen, device and application as at start-up.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AnimationEngine.h"
#include "CViewBaseViewController.h"
#include "Clock.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "RunLoop.h"
#include "UIApplication.h"
#include "UIDevice.h"
#include "UILabel.h"
#include "UIScreen.h"

using Trace = std::vector<std::string>;

class RecordingScreen : public CViewBaseViewController {
public:
    // The trace is held by reference, not copied, so every screen built on the same vector writes
    // into one list, and that vector must outlive the screen.
    RecordingScreen(std::string name, Trace& trace, CGRect frame = CGRectMake(0, 0, 320, 480),
                    ParamPtr param = nullptr)
        : CViewBaseViewController(frame, std::move(param)),
          m_name(std::move(name)),
          m_trace(trace) {}

    // DetailScreen returns its own name here, which lets a class search tell the two types apart.
    std::string className() const override { return "RecordingScreen"; }
    const std::string& name() const { return m_name; }

    // Logs only and does not call the base class, so whatever the base does for this hook is
    // skipped for recording screens.
    void viewControllerDidTapAppear() override { log("DidTapAppear"); }
    // Logs before forwarding, so this screen's entry comes ahead of any entries the base handling
    // causes on the same trace.
    void viewControllerDidTapReAppear() override {
        log("DidTapReAppear");
        CViewBaseViewController::viewControllerDidTapReAppear();
    }
    void viewControllerDidTapDisappear() override {
        log("DidTapDisappear");
        CViewBaseViewController::viewControllerDidTapDisappear();
    }
    void viewControllerWillDestoryAppear() override { log("WillDestoryAppear"); }
    void viewControllerTapStillAppear() override { log("TapStillAppear"); }
    void viewControllerDidMoveCenterToLeft() override {
        log("DidMoveCenterToLeft");
        CViewBaseViewController::viewControllerDidMoveCenterToLeft();
    }
    void viewControllerDidMoveRightToCenter() override { log("DidMoveRightToCenter"); }
    void viewControllerDidMoveCenterToRight() override { log("DidMoveCenterToRight"); }
    void viewControllerDidMoveLeftToCenter() override { log("DidMoveLeftToCenter"); }
    void viewControllerWillMoveCenterToLeft() override { log("WillMoveCenterToLeft"); }
    void viewControllerWillMoveRightToCenter() override { log("WillMoveRightToCenter"); }
    void viewControllerWillMoveCenterToRight() override { log("WillMoveCenterToRight"); }
    void viewControllerWillMoveLeftToCenter() override {
        log("WillMoveLeftToCenter");
        CViewBaseViewController::viewControllerWillMoveLeftToCenter();
    }
    void viewControllerWillMoveDestoryAppear() override { log("WillMoveDestoryAppear"); }
    // The entry carries the parameter's description, so a test can check what value came back as
    // well as when.
    void recvNextVCLReturnParam(const Value& param) override {
        log("recvNextVCLReturnParam " + param.description());
    }
    void receiveMemoryWarning() override { log("receiveMemoryWarning"); }
    void screenTapGestureRecognizer(UIGestureRecognizer&) override { log("screenTap"); }

    // Entries read "name hook"; for example, a screen named "top" hearing DidTapAppear adds "top
    // DidTapAppear".
    void log(const std::string& what) { m_trace.push_back(m_name + " " + what); }

private:
    std::string m_name;
    // A reference member makes the class non-assignable and ties each screen to the vector it was
    // built with.
    Trace& m_trace;
};

// A subclass, for the exact-class and kind-of searches.
class DetailScreen : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;
    std::string className() const override { return "DetailScreen"; }
};

// Paints a screen in one colour with a bar of a darker one titled with its name, so that a
// snapshot shows where each screen is.
inline void paintScreen(CViewBaseViewController& s, const std::string& name,
                        std::shared_ptr<UIColor> fill, std::shared_ptr<UIColor> bar) {
    s.view()->setBackgroundColor(std::move(fill));
    auto top = std::make_shared<UIView>(CGRectMake(0, 0, 320, 64));
    top->setBackgroundColor(std::move(bar));
    auto title = std::make_shared<UILabel>(CGRectMake(0, 20, 320, 44));
    title->setText(name);
    title->setTextAlignment(NSTextAlignment::Center);
    title->setTextColor(UIColor::whiteColor());
    top->addSubview(title);
    s.view()->addSubview(top);
}

class ScreenTest : public ::testing::Test {
protected:
    // Resetting before each test means no screen, orientation or version left by an earlier test
    // can affect this one.
    void SetUp() override { resetHeadlessUi(); }
    // The base TearDown settles first and then resets, so pending UI work finishes before the
    // shared state is cleared.
    void TearDown() override { settleAndResetHeadlessUi(); }

    // Every screen made here logs into the fixture's trace.
    std::shared_ptr<RecordingScreen> screen(const std::string& name) {
        return std::make_shared<RecordingScreen>(name, trace);
    }
    // A container holding new screens of the names, bottom to top, added without hooks.
    std::vector<std::shared_ptr<RecordingScreen>> fill(CViewBaseViewController& container,
                                                       const std::vector<std::string>& names) {
        // The returned screens are in the same order as the names, so the first element is the
        // bottom screen.
        std::vector<std::shared_ptr<RecordingScreen>> out;
        for (const auto& n : names) {
            out.push_back(screen(n));
            // Adding in list order puts each new screen above the one added before it.
            container.addViewController(out.back());
        }
        return out;
    }

    // Lives as long as the fixture, so the clock stays manual for the whole test, from SetUp
    // through TearDown.
    ManualClockScope clock;
    Trace trace;
};
