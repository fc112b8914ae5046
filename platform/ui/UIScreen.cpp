#include "UIScreen.h"

#include <cmath>
#include <mutex>

#include "UIApplication.h"
#include "UIGraphics.h"

namespace {

struct ScreenState {
    std::mutex mutex;
    CGSize size = UIScreen::kDefaultSize;
    CGFloat scale = UIScreen::kDefaultScale;
};

ScreenState& screenState() {
    static ScreenState s;
    return s;
}

}  // namespace

std::shared_ptr<UIScreen> UIScreen::mainScreen() {
    static const auto screen = std::make_shared<UIScreen>(PassKey{});
    return screen;
}

void UIScreen::configureMainScreen(CGSize size, CGFloat scale) {
    if (!std::isfinite(scale) || scale <= 0) scale = 1;
    if (!(std::isfinite(size.width) && std::isfinite(size.height)) || size.width <= 0 ||
        size.height <= 0) {
        size = kDefaultSize;
    }
    {
        std::lock_guard lock(screenState().mutex);
        screenState().size = size;
        screenState().scale = scale;
    }
    UIGraphicsSetDefaultScale(scale);
}

void UIScreen::resetMainScreen() {
    configureMainScreen(kDefaultSize, kDefaultScale);
}

CGRect UIScreen::bounds() const {
    std::lock_guard lock(screenState().mutex);
    return CGRect{{0, 0}, screenState().size};
}

CGFloat UIScreen::scale() const {
    std::lock_guard lock(screenState().mutex);
    return screenState().scale;
}

CGRect UIScreen::applicationFrame() const {
    CGRect frame = bounds();
    const CGRect bar = UIApplication::sharedApplication()->statusBarFrame();
    // The status bar runs along the top in portrait and along a long side in landscape;
    // either way it takes its thickness off the top of the frame as seen in portrait.
    const CGFloat thickness = std::min(bar.size.width, bar.size.height);
    frame.origin.y += thickness;
    frame.size.height -= thickness;
    return frame;
}
