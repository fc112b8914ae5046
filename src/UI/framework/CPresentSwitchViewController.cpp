/*
 * Builds, presents and dismisses the modal container, and tracks the latest one in a file-level
 * raw pointer that current() turns back into a shared pointer. Presenting stores a strong self
 * reference in _keepAlive, may remember and later hide the root screen, and tells the top child
 * when the presentation is done. Dismissing undoes this, runs the delegate's optional calls, goes
 * through UIKit when the container is in a presentation chain, and drops _keepAlive last in
 * finishDismissal. Rotation queries turn the _orientationType bits into orientation masks, and
 * rotation events go to the stored root and then to each child.
 */
#include "CPresentSwitchViewController.h"

#include "CFileHelper.h"
#include "UIApplication.h"
#include "UIDevice.h"
#include "UIScreen.h"

namespace {

// Not owning: current() must go through weak_from_this to get a shared pointer, which is null if
// no shared_ptr holds the container.
CPresentSwitchViewController* currentPresent = nullptr;

CGRect classBuiltFrame() {
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad) {
        return CGRectMake(0, 0, CPresentSwitchViewController::kPadWidth,
                          CPresentSwitchViewController::kPadHeight);
    }
    return UIScreen::mainScreen()->bounds();
}

CGRect fullScreenFrame() {
    const CGRect b = UIScreen::mainScreen()->bounds();
    // Orientation codes 3 and 4 swap width and height, so a 320 × 568 screen gives a 568 × 320
    // frame in those orientations.
    const int orientation = CViewBaseViewController::getCurrentOrientation();
    if (orientation == 3 || orientation == 4) {
        return CGRectMake(0, 0, b.size.height, b.size.width);
    }
    return CGRectMake(0, 0, b.size.width, b.size.height);
}

CGRect boundsOf(const CViewBaseViewController::Ptr& screen) {
    // A null screen gives a zero frame rather than being dereferenced.
    return screen ? screen->view()->bounds() : CGRectZero;
}

}  // namespace

CPresentSwitchViewController::CPresentSwitchViewController(const CVclClass* vclClass,
                                                           ParamPtr param)
    : CMoveSwitchNavigationViewController(classBuiltFrame(), std::move(param)), _cla(vclClass) {
    currentPresent = this;
}

CPresentSwitchViewController::CPresentSwitchViewController(CGRect frame)
    : CMoveSwitchNavigationViewController(frame, nullptr) {
    currentPresent = this;
}

std::shared_ptr<CPresentSwitchViewController> CPresentSwitchViewController::withViewController(
    const Ptr& screen) {
    // Built with new because the frame constructor is private, which std::make_shared cannot
    // reach.
    auto container = std::shared_ptr<CPresentSwitchViewController>(
        new CPresentSwitchViewController(boundsOf(screen)));
    container->addViewController(screen);
    return container;
}

std::shared_ptr<CPresentSwitchViewController> CPresentSwitchViewController::withFullScreen(
    const Ptr& screen) {
    auto container = std::shared_ptr<CPresentSwitchViewController>(
        new CPresentSwitchViewController(fullScreenFrame()));
    container->addViewController(screen);
    return container;
}

CPresentSwitchViewController::~CPresentSwitchViewController() {
    // Any instance going away clears the current one.
    currentPresent = nullptr;
    _rootvcl.reset();
}

CViewBaseViewController::Ptr
CPresentSwitchViewController::currentMoveSwitchNavigationViewController() {
    return current();
}

std::shared_ptr<CPresentSwitchViewController> CPresentSwitchViewController::current() {
    if (!currentPresent) return nullptr;
    return std::static_pointer_cast<CPresentSwitchViewController>(
        currentPresent->weak_from_this().lock());
}

void CPresentSwitchViewController::viewDidLoad() {
    CMoveSwitchNavigationViewController::viewDidLoad();
    view()->setClipsToBounds(true);
    // Containers built from a frame have no class, so they hold only the children added to them.
    if (!_cla) return;
    auto param = std::make_shared<CSwitchViewParam>();
    param->setQdParam(qdParam());
    const CVclClass* cla = _cla;
    // Cleared before building, so the screen is made only once even if the view loads again.
    _cla = nullptr;
    // A product that is not a CViewBaseViewController is dropped, and the container stays empty.
    if (auto screen = asKindOf<CViewBaseViewController>(cla->make(view()->bounds(), param))) {
        addViewController(screen);
    }
}

// --- Presenting ---------------------------------------------------------------------------

void CPresentSwitchViewController::presentModalViewComplete(const Completion& complete) {
    presentModalViewController(getRootViewController(), complete);
}

void CPresentSwitchViewController::presentModalViewController(
    const std::shared_ptr<UIViewController>& presenter, const Completion& complete) {
    present(presenter, false, complete);
}

void CPresentSwitchViewController::presentFullScreenModalComplete(const Completion& complete) {
    presentFullScreenModalViewController(getRootViewController(), complete);
}

void CPresentSwitchViewController::presentFullScreenModalViewController(
    const std::shared_ptr<UIViewController>& presenter, const Completion& complete) {
    present(presenter, true, complete);
}

void CPresentSwitchViewController::present(const std::shared_ptr<UIViewController>& presenter,
                                           bool fullScreen, const Completion& complete) {
    auto me = std::static_pointer_cast<CPresentSwitchViewController>(weak_from_this().lock());
    // Presenting needs a shared owner; a container that no shared_ptr holds returns without
    // presenting or calling the block.
    if (!me) return;
    // The container keeps itself alive until finishDismissal releases this, so callers may drop
    // their reference after presenting.
    _keepAlive = me;
    if (fullScreen) {
        // The root is remembered even when it is itself a container, so dismissal can show it
        // again; only the status bar step depends on its type.
        _rootvcl = getRootViewController();
        if (!isMemberOf<CPresentSwitchViewController>(_rootvcl)) {
            // On iOS 7 and newer the bar follows prefersStatusBarHidden, so the container's own
            // flag is set; older systems use the application call.
            if (DeviceInfo::isIOS7OrNewer()) {
                setHiddenStatusBar(true);
            } else {
                UIApplication::sharedApplication()->setStatusBarHidden(true,
                                                                       UIStatusBarAnimation::Fade);
            }
        }
    }
    std::weak_ptr<CPresentSwitchViewController> weak = me;
    // Holds the container weakly, while _keepAlive normally keeps it alive; the root is hidden
    // only after the presentation completes, so it stays visible during the animation.
    auto presented = [weak, fullScreen, complete] {
        auto self = weak.lock();
        if (!self) return;
        if (fullScreen && self->_rootvcl) self->_rootvcl->view()->setHidden(true);
        if (const Ptr top = self->getTopViewController()) top->viewControllerDidMoveRightToCenter();
        if (complete) complete();
    };
    // Without a presenter, the completion steps run at once, as if the presentation had finished.
    if (presenter) {
        presenter->presentViewController(me, true, presented);
    } else {
        presented();
    }
}

// --- Dismissing ---------------------------------------------------------------------------

void CPresentSwitchViewController::dismissViewComplete(const Value& returnParam,
                                                       const Completion& complete) {
    auto me = std::static_pointer_cast<CPresentSwitchViewController>(weak_from_this().lock());
    // As in present, a container without a shared owner does nothing, not even call the block.
    if (!me) return;
    if (_rootvcl) {
        // The root is shown again before the dismiss animation starts; the status bar comes back
        // through the application call on every system version.
        _rootvcl->view()->setHidden(false);
        if (!isMemberOf<CPresentSwitchViewController>(_rootvcl)) {
            UIApplication::sharedApplication()->setStatusBarHidden(false);
        }
        _rootvcl.reset();
    }
    // A nil return value skips only the return-value call; the will-close call always goes out.
    if (!returnParam.isNil()) {
        sendOptional(_delegate, CPresentSwitchViewControllerDelegateOp::RecvReturnParam,
                     [&](CPresentSwitchViewControllerDelegate& d) {
                         d.recvPresentSwitchViewController(*this, returnParam);
                     });
    }
    if (const Ptr top = getTopViewController()) top->viewControllerWillMoveCenterToRight();
    sendOptional(_delegate, CPresentSwitchViewControllerDelegateOp::WillClose,
                 [&](CPresentSwitchViewControllerDelegate& d) {
                     d.presentSwitchViewControllerWillClose(*this);
                 });
    // Only a container in a presentation chain is dismissed through UIKit; one never presented
    // finishes at once. The block holds me strongly, so the container outlives the animation.
    if (presentingViewController() || presentedViewController()) {
        dismissViewControllerAnimated(true, [me, complete] { me->finishDismissal(complete); });
    } else {
        finishDismissal(complete);
    }
}

void CPresentSwitchViewController::finishDismissal(const Completion& complete) {
    // Held until the end of this call, whatever the delegate or the block do.
    const auto keep = std::move(_keepAlive);
    // The top child hears its move before deallocAllViewController tears the children down, and
    // the caller's block runs last.
    if (const Ptr top = getTopViewController()) top->viewControllerDidMoveCenterToRight();
    sendOptional(_delegate, CPresentSwitchViewControllerDelegateOp::DidClose,
                 [&](CPresentSwitchViewControllerDelegate& d) {
                     d.presentSwitchViewControllerDidClose(*this);
                 });
    deallocAllViewController();
    if (complete) complete();
}

void CPresentSwitchViewController::setCurrentHiddenStatusBar(bool hidden) {
    // Without a current container these static forms do nothing and never call the block.
    if (auto c = current()) c->setHiddenStatusBar(hidden);
}

void CPresentSwitchViewController::dismissCurrentViewComplete(const Completion& complete) {
    if (auto c = current()) c->dismissViewComplete(complete);
}

void CPresentSwitchViewController::dismissCurrentViewComplete(const Value& returnParam,
                                                              const Completion& complete) {
    if (auto c = current()) c->dismissViewComplete(returnParam, complete);
}

void CPresentSwitchViewController::setHiddenStatusBar(bool hidden) {
    _hiddenStatusBar = hidden;
    // prefersStatusBarHidden reads the flag, so the system is asked to query it again here.
    setNeedsStatusBarAppearanceUpdate();
}

// --- Rotation -----------------------------------------------------------------------------

unsigned CPresentSwitchViewController::supportedInterfaceOrientations() const {
    // Each bit of _orientationType adds one mask: for example, 5 (bits 1 and 4) allows portrait
    // and landscape left, and 0 allows none.
    unsigned mask = 0;
    if (_orientationType & 1) mask |= UIInterfaceOrientationMaskPortrait;
    if (_orientationType & 2) mask |= UIInterfaceOrientationMaskPortraitUpsideDown;
    if (_orientationType & 4) mask |= UIInterfaceOrientationMaskLandscapeLeft;
    if (_orientationType & 8) mask |= UIInterfaceOrientationMaskLandscapeRight;
    return mask;
}

bool CPresentSwitchViewController::shouldAutorotateToInterfaceOrientation(
    UIInterfaceOrientation orientation) const {
    const int code = static_cast<int>(orientation);
    // A type of 0 defers to getSupportOrientation. Otherwise code 3 is allowed by bit 8 and code 4
    // by bit 4, and codes other than 1 to 4 are refused.
    if (_orientationType == 0) return getSupportOrientation(code);
    switch (code) {
        case 1:
            return (_orientationType & 1) != 0;
        case 2:
            return (_orientationType & 2) != 0;
        case 3:
            return (_orientationType & 8) != 0;
        case 4:
            return (_orientationType & 4) != 0;
        default:
            return false;
    }
}

void CPresentSwitchViewController::forwardRotation(
    const std::function<void(UIViewController&)>& send) {
    // The root kept by a full-screen presentation hears each rotation first, even while it is
    // hidden, then each child found by enumFindViewController.
    if (_rootvcl) send(*_rootvcl);
    enumFindViewController([&](const Ptr& screen) { send(*screen); });
}

void CPresentSwitchViewController::willRotateToInterfaceOrientation(
    UIInterfaceOrientation orientation, double duration) {
    forwardRotation(
        [&](UIViewController& c) { c.willRotateToInterfaceOrientation(orientation, duration); });
}

void CPresentSwitchViewController::didRotateFromInterfaceOrientation(
    UIInterfaceOrientation orientation) {
    forwardRotation([&](UIViewController& c) { c.didRotateFromInterfaceOrientation(orientation); });
}

void CPresentSwitchViewController::willAnimateRotationToInterfaceOrientation(
    UIInterfaceOrientation orientation, double duration) {
    forwardRotation([&](UIViewController& c) {
        c.willAnimateRotationToInterfaceOrientation(orientation, duration);
    });
}
