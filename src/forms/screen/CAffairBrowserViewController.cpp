/*
 * Holds the stack of form screens. viewDidLoad adds the first screen, switchViewNext slides a new
 * one in with afterSlide as its done step, and switchViewPrev either closes the browser, hands the
 * call to the top screen or animates back to a lower tag. Form screens made here report a load
 * without a form through a main-thread block to formScreenFoundNoForm. That method sends the top
 * screen back at once, or parks it in m_noFormScreen while a slide runs. afterSlide runs after a
 * slide-in and after each pushed slide and retries the parked screen, while the will-move-right
 * hook sets m_leaving and drops it.
 */
#include "CAffairBrowserViewController.h"

#include "CDispatchHelpers.h"
#include "CRichTextViewController.h"
#include "UIApplication.h"

namespace {

// The browser's form screen: when its load ends without a form, the alert it showed is
// followed by the way back, so that no empty form screen stays behind the alert.
class CAffairBrowserFormScreen : public CRichTextViewController {
public:
    using CRichTextViewController::CRichTextViewController;

    // The base load runs first; a screen that ends it holding a workflow object is left alone, and
    // only one without a workflow reports to the browser.
    void GetBusiness() override {
        CRichTextViewController::GetBusiness();
        if (m_wfobj()) return;
        // Queued behind the alert, so that the alert shows first.
        const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
        dispatchMainThread(false, [weak] {
            // The screen is held weakly and checked again when the block runs, since it may have
            // been dropped or may have got its workflow in between.
            const auto screen = weak.lock();
            if (!screen || screen->m_wfobj()) return;
            if (const auto browser = screen->m_browser()) browser->formScreenFoundNoForm(screen);
        });
    }
};

}  // namespace

CAffairBrowserViewController::CAffairBrowserViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {}

void CAffairBrowserViewController::showStatusBarIfHidden() {
    const auto app = UIApplication::sharedApplication();
    if (app->isStatusBarHidden()) app->setStatusBarHidden(false, UIStatusBarAnimation::Fade);
}

std::shared_ptr<CRichTextViewController> CAffairBrowserViewController::createFormScreen(
    const ParamPtr& param) {
    return std::make_shared<CAffairBrowserFormScreen>(view()->frame(), param);
}

void CAffairBrowserViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    // The first screen is given the browser's own id as the one to go back to, and carries the
    // fixed first-screen tag.
    const auto screen = createFormScreen(this->param());
    screen->setPrevVclID(kAffairBrowserViewID);
    screen->view()->setTag(kFirstFormScreenViewTag);
    screen->setM_browser(std::dynamic_pointer_cast<CAffairBrowserViewController>(self()));
    addViewController(screen);
}

void CAffairBrowserViewController::switchViewNext(int32_t vclId, const ParamPtr& param) {
    // The status bar is shown before the push; the slide's done block reaches afterSlide only if
    // the browser still exists, so a screen parked during the slide gets its retry.
    showStatusBarIfHidden();
    const auto screen = createFormScreen(param);
    screen->view()->setTag(vclId);
    screen->setM_browser(std::dynamic_pointer_cast<CAffairBrowserViewController>(self()));
    const std::weak_ptr<CAffairBrowserViewController> weak =
        std::dynamic_pointer_cast<CAffairBrowserViewController>(self());
    moveSwitchViewNextParentViewController(self(), screen, nullptr,
                                           [weak](const std::vector<Ptr>&) {
                                               if (const auto browser = weak.lock())
                                                   browser->afterSlide();
                                           });
}

void CAffairBrowserViewController::switchViewPrev(int32_t vclId, const ParamPtr& param) {
    if (vclId == kAffairBrowserViewID) {
        // Only the browser itself slides out: not when it is on no stack any more, is already
        // sliding out, or another screen is on top of its container (that screen would go).
        const auto container = superViewController();
        if (!container || isSlidingOut() || !isTopViewController(self())) return;
        showStatusBarIfHidden();
        moveSwitchViewPrev(container);
        return;
    }
    // A tag equal to the top screen's is handed to that screen itself rather than animated.
    const auto top = getTopViewController();
    if (top && top->view()->tag() == vclId) {
        showStatusBarIfHidden();
        top->switchViewPrev(vclId, param);
        return;
    }
    // Both the target's and the top screen's positions must be found among the children; with
    // either missing, nothing happens.
    const int target = findViewIndexWithTag(vclId);
    const int current = top ? findViewIndexWithTag(top->view()->tag()) : kNotFound;
    if (target == kNotFound || current == kNotFound) return;
    const std::weak_ptr<CAffairBrowserViewController> weak =
        std::dynamic_pointer_cast<CAffairBrowserViewController>(self());
    animationShowViewController(
        VclSwitchAnimationPrev, current, target,
        [weak, vclId, param](const std::vector<Ptr>&) {
            // Both blocks hold the browser weakly. This one looks the target up by its tag again,
            // hides the status bar only for a screen that asks for it and passes the call on; the
            // other calls removeViewControllerToEndFromViewTag with the target's tag.
            const auto browser = weak.lock();
            if (!browser) return;
            const auto screen = std::dynamic_pointer_cast<CRichTextViewController>(
                browser->findViewControllerWithViewTag(vclId));
            if (!screen) return;
            if (screen->m_bNeedhiddenStatusBar())
                UIApplication::sharedApplication()->setStatusBarHidden(true,
                                                                       UIStatusBarAnimation::Slide);
            screen->switchViewPrev(vclId, param);
        },
        [weak, vclId](const std::vector<Ptr>&) {
            if (const auto browser = weak.lock())
                browser->removeViewControllerToEndFromViewTag(vclId);
        });
}

int32_t CAffairBrowserViewController::FindAffairDlg(const _GUID& workflowId) {
    // Subviews are checked in order, and a subview whose owner is not a form screen, or a form
    // screen without a workflow, counts as the empty GUID, so a search for the empty GUID returns
    // the first such subview's tag.
    if (!isViewLoaded()) return -1;
    for (const auto& sub : view()->subviews()) {
        _GUID loaded = CGUID::emptyGUID();
        const auto owner = findViewControllerWithView(sub.get());
        if (const auto screen = std::dynamic_pointer_cast<CRichTextViewController>(owner)) {
            if (const auto workflow = screen->m_wfobj()) loaded = workflow->workflowid();
        }
        if (CGUID::compareGUID(loaded, workflowId) == 0) return static_cast<int32_t>(sub->tag());
    }
    return -1;
}

bool CAffairBrowserViewController::sliding() {
    // A slide keeps its container from taking touches until it has ended.
    const auto container = superViewController();
    return !view()->isUserInteractionEnabled() ||
           (container && !container->view()->isUserInteractionEnabled());
}

void CAffairBrowserViewController::formScreenFoundNoForm(
    const std::shared_ptr<CRichTextViewController>& screen) {
    // A report counts only while the browser is not leaving, is loaded, has that screen on top and
    // is itself the top of any container; otherwise it is dropped, not parked.
    if (!screen || m_leaving || !isViewLoaded() || getTopViewController() != screen) return;
    const auto container = superViewController();
    if (container && container->getTopViewController() != self()) return;
    // Only the latest screen is kept during a slide; a second report replaces the first.
    if (sliding()) {
        m_noFormScreen = screen;
        return;
    }
    m_noFormScreen.reset();
    screen->ReturnPrevView();
}

void CAffairBrowserViewController::afterSlide() {
    // The slide lifts its lock after its done blocks: the waiting screen goes back after that.
    const std::weak_ptr<CAffairBrowserViewController> weak =
        std::dynamic_pointer_cast<CAffairBrowserViewController>(self());
    // The parked screen is cleared before the retry so that formScreenFoundNoForm can park it
    // again if a slide is still running; it is retried only while it still has no workflow.
    dispatchMainQueueAsync([weak] {
        const auto browser = weak.lock();
        if (!browser) return;
        const auto screen = browser->m_noFormScreen.lock();
        browser->m_noFormScreen.reset();
        if (screen && !screen->m_wfobj()) browser->formScreenFoundNoForm(screen);
    });
}

void CAffairBrowserViewController::viewControllerDidMoveRightToCenter() {
    CViewBaseViewController::viewControllerDidMoveRightToCenter();
    if (const auto top = getTopViewController()) top->viewControllerDidMoveRightToCenter();
    // After the browser slides in, its top screen hears of the move first, then a screen parked
    // meanwhile is retried.
    afterSlide();
}

void CAffairBrowserViewController::viewControllerWillMoveCenterToRight() {
    // Set before the base hook and cleared nowhere in this class, so from here every later report
    // is dropped and the parked screen is released.
    m_leaving = true;
    m_noFormScreen.reset();
    CViewBaseViewController::viewControllerWillMoveCenterToRight();
    if (const auto top = getTopViewController()) top->viewControllerWillMoveCenterToRight();
}

void CAffairBrowserViewController::viewControllerWillMoveCenterToLeft() {
    CViewBaseViewController::viewControllerWillMoveCenterToLeft();
    if (const auto top = getTopViewController()) top->viewControllerWillMoveCenterToLeft();
}

void CAffairBrowserViewController::viewControllerDidTapReAppear() {
    CViewBaseViewController::viewControllerDidTapReAppear();
    // The tap hooks reach the top screen as the matching slide hooks: reappearing as moving left
    // to centre, disappearing as about to move centre to left.
    if (const auto top = getTopViewController()) top->viewControllerDidMoveLeftToCenter();
}

void CAffairBrowserViewController::viewControllerDidTapDisappear() {
    CViewBaseViewController::viewControllerDidTapDisappear();
    if (const auto top = getTopViewController()) top->viewControllerWillMoveCenterToLeft();
}
