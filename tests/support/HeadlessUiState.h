#pragma once
// The process-wide state of the headless screen that a test of views or screens starts from
// and leaves behind: the main screen, the device, the application, the animations and the
// touches in progress.

#include "AnimationEngine.h"
#include "HeadlessHost.h"
#include "RunLoop.h"
#include "UIApplication.h"
#include "UIDevice.h"
#include "UIScreen.h"

inline void resetHeadlessUi() {
    UIScreen::resetMainScreen();
    UIDevice::currentDevice()->reset();
    UIApplication::sharedApplication()->reset();
    AnimationEngine::interruptAll();
    AnimationEngine::clearLog();
}

// Ends the touches and animations still going, lets the main loop run what they queued, then
// resets as above.
inline void settleAndResetHeadlessUi() {
    HeadlessHost::cancelAllTouches();
    AnimationEngine::interruptAll();
    RunLoop::main().runPending();
    resetHeadlessUi();
}
