#pragma once
// A fixture for the standard views: the manual clock, the screen, device and application
// as at start-up, an empty skin registry and a key window of 320 × 480.

#include <gtest/gtest.h>

#include <memory>

#include "AnimationEngine.h"
#include "CUIStyleSkinManager.h"
#include "Clock.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "RunLoop.h"
#include "UIApplication.h"
#include "UIDevice.h"
#include "UIScreen.h"
#include "UIWindow.h"

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetHeadlessUi();
        CUIStyleSkinManager::resetForTesting();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        HeadlessHost::cancelAllTouches();
        window->setHidden(true);
        window.reset();
        settleAndResetHeadlessUi();
        CUIStyleSkinManager::resetForTesting();
    }

    ManualClockScope clock;
    std::shared_ptr<UIWindow> window;
};
