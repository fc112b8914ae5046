/*
 * Implements the overlay window over the status bar. add creates one shared bar just above the
 * status bar's frame and registers it with the default listener for both types; remove unregisters
 * and hides it. Each listener event starts a background count whose result hops to the main queue
 * and reaches updateForType. That creates or updates the type's status view, slides the window
 * down and restarts the hide timer. Views are laid out left to right in ascending type after the
 * activity indicator. hide fades out all status views and drops them.
 */
#include "CNetworkStatusBar.h"

#include <atomic>

#include "Dispatch.h"
#include "UIApplication.h"
#include "UIColorExtend.h"

namespace {
std::atomic<bool> networkStatusBarAdded{false};
std::shared_ptr<CNetworkStatusBar> networkStatusBarShared;  // main thread

CGRect networkStatusBarStatusFrame() {
    CGRect frame = UIApplication::sharedApplication()->statusBarFrame();
    // A zero or negative width falls back to 320.
    if (frame.size.width <= 0) frame.size.width = 320;
    return frame;
}
}  // namespace

void CNetworkStatusBar::add() {
    networkStatusBarAdded = true;
    if (networkStatusBarShared) return;
    CGRect frame = networkStatusBarStatusFrame();
    // Placed one bar height above its final spot so it can slide down to y 0: a (0, 0, 320, 20)
    // status frame starts at y -20.
    frame.origin.y -= frame.size.height;
    networkStatusBarShared = std::make_shared<CNetworkStatusBar>(frame);
    auto listener = CNetworkExceptionListener::defaultListener();
    listener->addDelegate(networkStatusBarShared, CNetworkExceptionListener::kTypeDownload);
    listener->addDelegate(networkStatusBarShared, CNetworkExceptionListener::kTypeUpload);
}

void CNetworkStatusBar::remove() {
    networkStatusBarAdded = false;
    // Moved out first, so shareBar returns null before the bar is unregistered.
    auto bar = std::move(networkStatusBarShared);
    if (!bar) return;
    auto listener = CNetworkExceptionListener::defaultListener();
    listener->removeDelegate(bar, CNetworkExceptionListener::kTypeDownload);
    listener->removeDelegate(bar, CNetworkExceptionListener::kTypeUpload);
    bar->endHideTimer();
    bar->setHidden(true);
}

bool CNetworkStatusBar::isAdded() {
    return networkStatusBarAdded;
}

std::shared_ptr<CNetworkStatusBar> CNetworkStatusBar::shareBar() {
    return networkStatusBarShared;
}

CNetworkStatusBar::CNetworkStatusBar(CGRect frame) : UIWindow(frame) {
    setWindowLevel(UIWindowLevelStatusBar);
    setHidden(true);
    setBackgroundColor(UIColor::whiteColor());
    activityView_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    activityView_->sizeToFit();
    const CGSize size = activityView_->frame().size;
    // The indicator is shrunk to a square of 70% of its fitted width and centred: a fitted width
    // of 20 gives a side of 14, at (153, 3) in a 320×20 bar.
    const CGFloat side = size.width * 0.7;
    activityView_->setFrame(
        CGRectMake((frame.size.width - side) / 2, (frame.size.height - side) / 2, side, side));
    activityView_->setHidesWhenStopped(true);
    addSubview(activityView_);
}

CNetworkStatusBar::~CNetworkStatusBar() {
    if (hideTimer) hideTimer->invalidate();
}

void CNetworkStatusBar::networkExceptionListenerReceiveStatusChange(
    CNetworkExceptionListener& listener, int type) {
    // Held weakly, so a pending count does not keep a removed bar alive.
    std::weak_ptr<CNetworkStatusBar> weak =
        std::static_pointer_cast<CNetworkStatusBar>(shared_from_this());
    listener.numberOfExceptionItemForType(type, [weak, type](int normal, int fail) {
        // The count completes on the global queue; the UI update is sent to the main queue.
        DispatchQueue::main()->async([weak, type, normal, fail] {
            if (auto bar = weak.lock()) bar->updateForType(type, normal, fail);
        });
    });
}

std::shared_ptr<CNetworkStatusView> CNetworkStatusBar::statusViewForType(int type) const {
    auto it = dicStatusView.find(type);
    return it == dicStatusView.end() ? nullptr : it->second;
}

void CNetworkStatusBar::updateForType(int type, int numberOfNormal, int numberOfFail) {
    // A zero height is set to 20 before any status view is sized from it.
    if (frame().size.height == 0) {
        CGRect f = frame();
        f.size.height = 20;
        setFrame(f);
    }
    auto view = statusViewForType(type);
    // A view is created only when there is something to show; an existing view is still updated
    // when both counts are 0.
    if ((numberOfNormal != 0 || numberOfFail != 0) && !view) {
        view = std::make_shared<CNetworkStatusView>(
            CGRectMake(startXForItemOfType(type), 0, kStatusViewWidth, frame().size.height));
        view->setAlpha(0);
        view->setType(type);
        view->setDelegate(std::static_pointer_cast<CNetworkStatusBar>(shared_from_this()));
        addSubview(view);
        dicStatusView[type] = view;
        // The new view fades in while all items slide to their new positions.
        UIView::animateWithDuration(kAnimationDuration, [this, view] {
            updateViewLoc();
            view->setAlpha(1);
        });
    }
    if (view) view->updateNumberOfNormal(numberOfNormal, numberOfFail);
    updateActivityState();
}

bool CNetworkStatusBar::hasNormalItem() const {
    for (const auto& [type, view] : dicStatusView)
        if (view->numberOfNormal() != 0) return true;
    return false;
}

bool CNetworkStatusBar::hasFailedItem() const {
    for (const auto& [type, view] : dicStatusView)
        if (view->numberOfFail() != 0) return true;
    return false;
}

void CNetworkStatusBar::updateActivityState() {
    // Nothing to show while already hidden: no timer starts and the bar stays hidden.
    if (isHidden() && !hasNormalItem() && !hasFailedItem()) return;
    // Restarted on every change, so the bar hides kHideDelay after the last change.
    startHideTimer();
    setShowState(true);
    if (hasNormalItem())
        activityView_->startAnimating();
    else
        activityView_->stopAnimating();
}

CGFloat CNetworkStatusBar::widthOfAllItem() const {
    const bool normal = hasNormalItem();
    CGFloat width = normal ? activityView_->frame().size.width : 0;
    for (const auto& [type, view] : dicStatusView) width += view->frame().size.width + kGap;
    // With the indicator, each view adds its own leading gap. Without it, one gap too many is
    // removed. Indicator 14 with two 60-wide views gives 14+70+70 = 154; without the indicator it
    // gives 140−10 = 130.
    if (!normal && !dicStatusView.empty()) width -= kGap;
    return width;
}

CGFloat CNetworkStatusBar::startXForItemOfType(int type) const {
    // Starts after an indicator-and-gap slot in the centred block and adds the width and gap of
    // each view of lower type.
    CGFloat x =
        (frame().size.width - widthOfAllItem()) / 2 + activityView_->frame().size.width + kGap;
    for (const auto& [other, view] : dicStatusView)
        if (other < type) x += view->frame().size.width + kGap;
    return x;
}

void CNetworkStatusBar::updateViewLoc() {
    // Walks the map in ascending type, the same order startXForItemOfType assumes.
    CGFloat x = (frame().size.width - widthOfAllItem()) / 2;
    if (hasNormalItem()) {
        CGRect f = activityView_->frame();
        f.origin.x = x;
        activityView_->setFrame(f);
        x += f.size.width + kGap;
    }
    for (const auto& [type, view] : dicStatusView) {
        CGRect f = view->frame();
        f.origin.x = x;
        view->setFrame(f);
        x += f.size.width + kGap;
    }
}

void CNetworkStatusBar::networkStatusViewWidthChangeTo(CNetworkStatusView&, CGFloat) {
    UIView::animateWithDuration(kAnimationDuration, [this] { updateViewLoc(); });
}

void CNetworkStatusBar::startHideTimer() {
    endHideTimer();
    std::weak_ptr<CNetworkStatusBar> weak =
        std::static_pointer_cast<CNetworkStatusBar>(shared_from_this());
    // One-shot timer; it holds the bar weakly.
    hideTimer = Timer::scheduled(kHideDelay, false, [weak](Timer&) {
        if (auto bar = weak.lock()) bar->hide();
    });
}

void CNetworkStatusBar::endHideTimer() {
    if (hideTimer) hideTimer->invalidate();
    hideTimer.reset();
}

void CNetworkStatusBar::hide() {
    endHideTimer();
    setShowState(false);
    // Moved out so the map is empty at once while the old views fade; the next update creates
    // fresh views.
    auto views = std::move(dicStatusView);
    // A moved-from map is valid but unspecified, so it is cleared to make it surely empty.
    dicStatusView.clear();
    activityView_->stopAnimating();
    for (const auto& entry : views) {
        const auto& view = entry.second;
        UIView::animateWithDuration(
            kAnimationDuration, [view] { view->setAlpha(0); },
            [view](bool) { view->removeFromSuperview(); });
    }
}

void CNetworkStatusBar::setShowState(bool show) {
    // Skips only when the requested state is already set and the visibility already matches it.
    if (show == m_showing && show != isHidden()) return;
    m_showing = show;
    CGRect f = frame();
    if (show) {
        setHidden(false);
        f.origin.y = 0;
        UIView::animateWithDuration(kAnimationDuration, [this, f] { setFrame(f); });
    } else {
        // Slides up by its own height, off the top of the screen.
        f.origin.y = -f.size.height;
        std::weak_ptr<CNetworkStatusBar> weak =
            std::static_pointer_cast<CNetworkStatusBar>(shared_from_this());
        UIView::animateWithDuration(
            kAnimationDuration, [this, f] { setFrame(f); },
            [weak](bool) {
                // Hides only if no show started during the slide-up.
                if (auto bar = weak.lock())
                    if (!bar->isShowing()) bar->setHidden(true);
            });
    }
}
