#pragma once
// A fixture for tests of views, layers, animations and the application: a manual clock,
// the screen, device and application as at start-up, and no animation left running.

#include <gtest/gtest.h>

#include <cmath>

#include "AnimationEngine.h"
#include "Clock.h"
#include "Geometry.h"
#include "HeadlessUiState.h"
#include "Keyboard.h"
#include "RunLoop.h"
#include "UIApplication.h"
#include "UIDevice.h"
#include "UIScreen.h"

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override { resetHeadlessUi(); }
    void TearDown() override {
        AnimationEngine::interruptAll();
        AnimationEngine::clearLog();
        RunLoop::main().runPending();
        // A test that typed leaves the keyboard's window behind; the next one lists windows.
        Keyboard::shared().reset();
        UIApplication::sharedApplication()->reset();
        UIDevice::currentDevice()->reset();
        UIScreen::resetMainScreen();
    }
    // Lets the main run loop do what is due now (display passes, deliveries).
    static void pump() { RunLoop::main().runPending(); }

    ManualClockScope m_clock;
};

inline bool near(double a, double b, double tolerance = 1e-9) {
    return std::fabs(a - b) <= tolerance;
}

#define EXPECT_RECT_NEAR(actual, ex, ey, ew, eh)            \
    do {                                                    \
        const CGRect r_ = (actual);                         \
        EXPECT_NEAR(r_.origin.x, (ex), 1e-6) << #actual;    \
        EXPECT_NEAR(r_.origin.y, (ey), 1e-6) << #actual;    \
        EXPECT_NEAR(r_.size.width, (ew), 1e-6) << #actual;  \
        EXPECT_NEAR(r_.size.height, (eh), 1e-6) << #actual; \
    } while (0)

#define EXPECT_POINT_NEAR(actual, ex, ey)         \
    do {                                          \
        const CGPoint p_ = (actual);              \
        EXPECT_NEAR(p_.x, (ex), 1e-6) << #actual; \
        EXPECT_NEAR(p_.y, (ey), 1e-6) << #actual; \
    } while (0)
