/*
 * Screen base whose own view holds child screens as subviews: it keeps children alive in a
 * maintain list, finds them by tag, index or class, switches among them by tap, and slides the top
 * screen in or out over the one below with paired will/did hooks. A subview counts as a screen
 * when its controller is a CViewBaseViewController; screen searches skip plain subviews, but tag
 * and index lookups do not. Orientation support, the memory-warning flag and the pop hook are
 * process-wide state shared by all screens. A slide locks the container's input until its done
 * block has run.
 */
#include "CViewBaseViewController.h"

#include <algorithm>

#include "NotificationCenter.h"
#include "UIApplication.h"
#include "UIWindow.h"

namespace {

// Program-wide state of the screen base; main thread only.
struct ScreenBaseState {
    // When true, didReceiveMemoryWarning skips the base controller's handling for every screen.
    bool memoryWarningHandled = false;
    int currentOrientation = 0;
    int supportOrientationMask = 0;
    // barLeftBtnClick asks this first; a true answer means the back step was handled elsewhere.
    CViewBaseViewController::MainContainerPop mainContainerPop;
};

ScreenBaseState& state() {
    static ScreenBaseState s;
    return s;
}

// The mask bit of an orientation code, or -1 for a code that has none.
int orientationBit(int orientation) {
    // Codes 1 to 4 each own one mask bit, with 3 and 4 on bits 3 and 2, not in code order.
    switch (orientation) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 3:
            return 3;
        case 4:
            return 2;
        default:
            return -1;
    }
}

int indexOf(const std::vector<CViewBaseViewController::ViewPtr>& views, const UIView* view) {
    // Matches by pointer identity, not by value.
    for (size_t i = 0; i < views.size(); ++i) {
        if (views[i].get() == view) return static_cast<int>(i);
    }
    return CViewBaseViewController::kNotFound;
}

}  // namespace

CViewBaseViewController::Ptr screenOfView(const UIView* view) {
    // Gives null for a view whose controller is not a screen base, and for a screen that no shared
    // pointer owns any more.
    if (!view) return nullptr;
    auto* screen = dynamic_cast<CViewBaseViewController*>(view->viewController());
    if (!screen) return nullptr;
    return std::static_pointer_cast<CViewBaseViewController>(screen->weak_from_this().lock());
}

CViewBaseViewController::CViewBaseViewController(CGRect frame, ParamPtr param)
    : _param(std::move(param)),
      _viewFrame(frame),
      _progressViewHelper(std::make_shared<CProgressViewPanelHelper>()) {
    // Declares the two gesture delegate methods so that recognisers whose delegate is this screen
    // ask them.
    setResponds({UIGestureRecognizerDelegateOp::ShouldBegin,
                 UIGestureRecognizerDelegateOp::ShouldReceiveTouch});
    if (_param) {
        _prevVclID = _param->prevVclID();
        _vclType = _param->vclType();
        _vclID = _param->guid();
        // A query parameter is kept only when it has at least one entry.
        if (_param->qdParam() && _param->qdParam()->count() > 0) _qdParam = _param->qdParam();
    }
}

CViewBaseViewController::~CViewBaseViewController() {
    // Resets happen in a fixed order: owned items first, then the panel link is cut, the tap
    // recogniser is taken off its view and the observer is removed; the child screens are released
    // last.
    _qdParam.reset();
    _rbtnItem.reset();
    _lbtnItem.reset();
    _centerItem.reset();
    _navBar.reset();
    if (_progressViewHelper) {
        // A panel still shown must not tell a screen that is gone.
        if (auto panel = _progressViewHelper->pvpanel()) panel->setDelegate(nullptr);
        _progressViewHelper.reset();
    }
    if (_screenTap) {
        if (UIView* v = _screenTap->view()) v->removeGestureRecognizer(_screenTap.get());
        _screenTap.reset();
    }
    removeMemoryWarningObserver();
    deallocAllViewController();
}

CViewBaseViewController::Ptr CViewBaseViewController::self() {
    // Gives null when no shared pointer owns this screen, for example during destruction.
    return std::static_pointer_cast<CViewBaseViewController>(weak_from_this().lock());
}

std::vector<CViewBaseViewController::ViewPtr> CViewBaseViewController::subviewsSnapshot() const {
    // Returns a copy, so loops may remove subviews safely; an unloaded screen gives an empty list
    // without creating its view.
    if (!isViewLoaded()) return {};
    return const_cast<CViewBaseViewController*>(this)->view()->subviews();
}

std::vector<CViewBaseViewController::ViewPtr> CViewBaseViewController::screenViews() {
    std::vector<ViewPtr> out;
    for (const auto& v : subviewsSnapshot()) {
        if (screenOfView(v.get())) out.push_back(v);
    }
    return out;
}

// --- View ---------------------------------------------------------------------------------

void CViewBaseViewController::loadView() {
    // A non-zero frame from the constructor gets a plain white view of that frame; a zero frame
    // falls back to the base controller's loadView.
    if (!CGRectEqualToRect(_viewFrame, CGRectZero)) {
        initVCLView();
    } else {
        UIViewController::loadView();
    }
}

void CViewBaseViewController::initVCLView() {
    auto v = std::make_shared<UIView>(_viewFrame);
    v->setBackgroundColor(UIColor::whiteColor());
    setView(v);
}

// --- Child screens ------------------------------------------------------------------------

void CViewBaseViewController::addVclToMaintain(const Ptr& screen) {
    // A null screen is ignored; nothing checks for duplicates, so adding the same screen twice
    // keeps two entries.
    if (screen) _arVclmaintain.push_back(screen);
}

void CViewBaseViewController::removeVclFromMaintain(const Ptr& screen) {
    // Removes every entry holding this screen, duplicates included.
    std::erase(_arVclmaintain, screen);
}

void CViewBaseViewController::addViewController(const Ptr& screen) {
    // Refuses null and itself, so a screen never becomes its own child.
    if (!screen || screen.get() == this) return;
    view()->addSubview(screen->view());
    addVclToMaintain(screen);
}

void CViewBaseViewController::addAppearViewController(const Ptr& screen) {
    if (!screen || screen.get() == this) return;
    addViewController(screen);
    screen->viewControllerDidTapAppear();
}

void CViewBaseViewController::inseretViewController(const Ptr& screen,
                                                    const Ptr& belowViewController) {
    if (!screen || !belowViewController || screen.get() == this) return;
    // The new view goes directly under the given screen's view, not at the bottom.
    view()->insertSubviewBelow(screen->view(), belowViewController->view().get());
    addVclToMaintain(screen);
}

void CViewBaseViewController::deallocViewController(const Ptr& screen) {
    if (!screen) return;
    // Held here so that the screen goes last, after its hook and the removal of its view.
    const Ptr held = screen;
    // The hook runs while the view is still in place; then the view leaves its parent and the list
    // lets go.
    held->viewControllerWillDestoryAppear();
    if (held->isViewLoaded()) held->view()->removeFromSuperview();
    removeVclFromMaintain(held);
}

void CViewBaseViewController::deallocViewControllerWithVclClass(const CVclClass* vclClass) {
    if (!vclClass) return;
    for (const auto& v : subviewsSnapshot()) {
        // Matches the exact class only, and stops after the first match from the bottom.
        if (auto s = screenOfView(v.get()); s && vclClass->isMemberOf(s.get())) {
            deallocViewController(s);
            return;
        }
    }
}

void CViewBaseViewController::deallocAllViewController() {
    // Subview screens are released first; then the maintain list is walked through a copy, because
    // each release edits the list.
    for (const auto& v : subviewsSnapshot()) {
        if (auto s = screenOfView(v.get())) deallocViewController(s);
    }
    const std::vector<Ptr> kept = _arVclmaintain;
    for (const auto& s : kept) deallocViewController(s);
    _arVclmaintain.clear();
}

void CViewBaseViewController::removeViewControllerWithView(const UIView* view) {
    // A view that belongs to no screen gives null, and the release then does nothing.
    deallocViewController(screenOfView(view));
}

void CViewBaseViewController::removeViewControllerWithViewTag(long tag) {
    // The tag may sit on a plain view, in which case nothing is released.
    if (auto v = findViewWithTag(tag)) deallocViewController(screenOfView(v.get()));
}

void CViewBaseViewController::removeViewControllerWithViewIndex(int index) {
    if (auto v = findViewWithIndex(index)) deallocViewController(screenOfView(v.get()));
}

void CViewBaseViewController::removeViewControllerToEndFromViewTag(long tag) {
    // Releases every screen above the first subview carrying the tag; that view itself stays.
    // Example: with subviews [A tag 1, B tag 5, C, D] and tag 5, C and D go and B stays.
    bool found = false;
    for (const auto& v : subviewsSnapshot()) {
        if (found) {
            if (auto s = screenOfView(v.get())) deallocViewController(s);
        } else if (v->tag() == tag) {
            found = true;
        }
    }
}

// --- Searches -----------------------------------------------------------------------------

CViewBaseViewController::ViewPtr CViewBaseViewController::findViewWithTag(long tag) {
    for (const auto& v : subviewsSnapshot()) {
        if (v->tag() == tag) return v;
    }
    return nullptr;
}

CViewBaseViewController::ViewPtr CViewBaseViewController::findViewWithIndex(int index) {
    const auto views = subviewsSnapshot();
    // The index counts every subview, plain views included; an index out of range gives null.
    if (index < 0 || static_cast<size_t>(index) >= views.size()) return nullptr;
    return views[static_cast<size_t>(index)];
}

int CViewBaseViewController::findViewIndexWithTag(long tag) {
    const auto views = subviewsSnapshot();
    for (size_t i = 0; i < views.size(); ++i) {
        if (views[i]->tag() == tag) return static_cast<int>(i);
    }
    return kNotFound;
}

CViewBaseViewController::Ptr CViewBaseViewController::findViewControllerWithViewTag(long tag) {
    auto v = findViewWithTag(tag);
    return v ? screenOfView(v.get()) : nullptr;
}

std::shared_ptr<UIViewController> CViewBaseViewController::findViewControllerWithView(
    const UIView* view) {
    if (!view) return nullptr;
    auto* controller = dynamic_cast<UIViewController*>(view->nextResponder());
    // Only a controller's own root view qualifies: the next responder must be the same controller
    // the view reports.
    if (!controller || controller != view->viewController()) return nullptr;
    return std::static_pointer_cast<UIViewController>(controller->weak_from_this().lock());
}

CViewBaseViewController::Ptr CViewBaseViewController::getTopViewController() {
    const auto views = subviewsSnapshot();
    // The topmost subview that is a screen; plain views above it are skipped.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if (auto s = screenOfView(it->get())) return s;
    }
    return nullptr;
}

CViewBaseViewController::Ptr CViewBaseViewController::getBottomViewController() {
    const auto views = subviewsSnapshot();
    // Looks only at the bottom subview; if that one is not a screen, the answer is null even when
    // screens lie above it.
    return views.empty() ? nullptr : screenOfView(views.front().get());
}

CViewBaseViewController::Ptr CViewBaseViewController::superViewController() {
    if (!isViewLoaded()) return nullptr;
    return screenOfView(view()->superview());
}

bool CViewBaseViewController::isTopViewController(const Ptr& screen) {
    // True only when no other screen lies above this one among its parent's subviews; plain views
    // above it do not count.
    if (!screen || !screen->isViewLoaded() || !screen->view()->superview()) return false;
    const auto& views = screen->view()->superview()->subviews();
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if (screenOfView(it->get())) return it->get() == screen->view().get();
    }
    return false;
}

bool CViewBaseViewController::isBottomViewController(const Ptr& screen) {
    if (!screen || !screen->isViewLoaded() || !screen->view()->superview()) return false;
    for (const auto& v : screen->view()->superview()->subviews()) {
        // True only when no screen lies below this one among its siblings.
        if (screenOfView(v.get())) return v.get() == screen->view().get();
    }
    return false;
}

void CViewBaseViewController::enumFindViewController(
    const std::function<void(const Ptr& screen)>& block) {
    if (!block) return;
    for (const auto& v : subviewsSnapshot()) {
        // Only direct children are visited, from bottom to top.
        if (auto s = screenOfView(v.get())) block(s);
    }
}

void CViewBaseViewController::enumFindKindOfViewController(
    const CVclClass* vclClass, const std::function<void(const Ptr& screen)>& block) {
    if (!vclClass || !block) return;
    for (const auto& v : subviewsSnapshot()) {
        // Walks the whole tree of screens depth first: each child's own subtree is visited before
        // this screen. Every match, including this screen, is handed to the block.
        if (auto s = screenOfView(v.get())) s->enumFindKindOfViewController(vclClass, block);
    }
    if (vclClass->isKindOf(this)) {
        if (auto me = self()) block(me);
    }
}

// --- Memory warnings ----------------------------------------------------------------------

void CViewBaseViewController::handlerMemoryWarning(bool handled) {
    // Process-wide, so one screen's setting changes the handling for all of them.
    state().memoryWarningHandled = handled;
}

void CViewBaseViewController::didReceiveMemoryWarning() {
    if (state().memoryWarningHandled) return;
    UIViewController::didReceiveMemoryWarning();
}

void CViewBaseViewController::addMemoryWarningObserver() {
    // The block captures this screen as a raw pointer; the destructor removes the observer.
    NotificationCenter::defaultCenter().addObserver(
        this, [this](const Notification&) { receiveMemoryWarning(); },
        UIApplicationDidReceiveMemoryWarningNotification);
}

void CViewBaseViewController::removeMemoryWarningObserver() {
    NotificationCenter::defaultCenter().removeObserver(
        this, UIApplicationDidReceiveMemoryWarningNotification);
}

void CViewBaseViewController::tapVclMemoryWarningOperation() {
    // The top child screen is kept and warned; every other child screen is released. The walk uses
    // a snapshot, so releasing during it is allowed.
    const Ptr top = getTopViewController();
    enumFindViewController([&](const Ptr& child) {
        if (child.get() == this) return;
        if (child == top) {
            child->receiveMemoryWarning();
        } else {
            deallocViewController(child);
        }
    });
}

// --- Orientation --------------------------------------------------------------------------

int CViewBaseViewController::getCurrentOrientation() {
    return state().currentOrientation;
}

void CViewBaseViewController::setCurrentOrientation(int orientation) {
    state().currentOrientation = orientation;
}

void CViewBaseViewController::setSupportOrientation(int orientation) {
    // A code with no bit clears the whole mask, while valid codes only add bits. Example: setting
    // 1 and then 4 gives bits 0 and 2 (mask 5); setting 0 afterwards gives mask 0.
    const int bit = orientationBit(orientation);
    if (bit < 0) {
        state().supportOrientationMask = 0;
    } else {
        state().supportOrientationMask |= 1 << bit;
    }
}

bool CViewBaseViewController::getSupportOrientation(int orientation) {
    const int bit = orientationBit(orientation);
    // An unknown code is never supported.
    return bit >= 0 && ((state().supportOrientationMask >> bit) & 1) != 0;
}

// --- Gestures -----------------------------------------------------------------------------

void CViewBaseViewController::initScreenTap(UIView* view) {
    // Only one screen tap exists at a time; any earlier one is taken off its view first.
    if (_screenTap) {
        if (UIView* old = _screenTap->view()) old->removeGestureRecognizer(_screenTap.get());
        _screenTap.reset();
    }
    if (!view) return;
    std::weak_ptr<Object> weak = weak_from_this();
    _screenTap =
        std::make_shared<UITapGestureRecognizer>(this, [weak](UIGestureRecognizer& recognizer) {
            if (auto me = std::static_pointer_cast<CViewBaseViewController>(weak.lock())) {
                me->screenTapGestureRecognizer(recognizer);
            }
        });
    view->addGestureRecognizer(_screenTap);
    // The recogniser is added switched off, so taps do nothing until it is enabled.
    _screenTap->setEnabled(false);
}

void CViewBaseViewController::initSwipeToPrevViewController(UIView* view) {
    if (!view) return;
    std::weak_ptr<Object> weak = weak_from_this();
    // A right swipe acts like the back button. Each call adds one more recogniser, and none is
    // removed here.
    auto swipe = std::make_shared<UISwipeGestureRecognizer>(this, [weak](UIGestureRecognizer&) {
        if (auto me = std::static_pointer_cast<CViewBaseViewController>(weak.lock())) {
            me->barLeftBtnClick(nullptr);
        }
    });
    swipe->setDirection(UISwipeGestureRecognizerDirectionRight);
    view->addGestureRecognizer(swipe);
}

// --- Navigation bar -----------------------------------------------------------------------

void CViewBaseViewController::barLeftBtnClick(Object* /*sender*/) {
    const auto& pop = state().mainContainerPop;
    // The back step runs only when there is no pop hook or the hook returns false.
    if (pop && pop()) return;
    moveSwitchViewPrev();
}

void CViewBaseViewController::setNavigationBarItemsAlpha(double alpha) {
    for (const auto* item : {&_lbtnItem, &_rbtnItem, &_centerItem}) {
        // Items without a custom view are skipped.
        if (*item && (*item)->customview()) (*item)->customview()->setAlpha(alpha);
    }
}

void CViewBaseViewController::setMainContainerPop(MainContainerPop pop) {
    state().mainContainerPop = std::move(pop);
}

// --- Tap switching ------------------------------------------------------------------------

void CViewBaseViewController::tapSwitchViewWithFactory(int32_t vclId, const ParamPtr& param,
                                                       const TapFactory& viewController,
                                                       const TapCompletion& completion) {
    // Both blocks are required; without either, nothing happens and the completion is not called.
    if (!viewController || !completion) return;
    const auto& container = view();
    const auto views = container->subviews();
    Ptr top;
    if (!views.empty()) {
        Ptr found;
        for (const auto& v : views) {
            // The first subview with the tag that is also a screen wins; plain views with the same
            // tag are passed over.
            if (v->tag() != vclId) continue;
            if ((found = screenOfView(v.get()))) break;
        }
        top = getTopViewController();
        // The screen is already on top, so it only hears the still-appear hook and is passed as
        // both the new and the old screen.
        if (found && found == top) {
            top->viewControllerTapStillAppear();
            completion(top, top);
            return;
        }
        if (found) {
            // The found screen's own view changes place with the top one, never a plain view
            // that happens to carry the same tag.
            container->exchangeSubviews(static_cast<size_t>(indexOf(views, found->view().get())),
                                        static_cast<size_t>(indexOf(views, top->view().get())));
            // With the base hooks, the old top screen is hidden and the found one is shown again.
            top->viewControllerDidTapDisappear();
            found->viewControllerDidTapReAppear();
            completion(found, top);
            return;
        }
    }
    // The factory makes a new screen; null or this screen reports a null new screen with the old
    // top.
    const Ptr created = viewController(vclId, param);
    if (!created || created.get() == this) {
        completion(nullptr, top);
        return;
    }
    addVclToMaintain(created);
    // The new screen's previous ID is the container view's tag, and its own view takes the
    // requested ID as its tag, so a later call with the same ID finds it.
    created->setPrevVclID(static_cast<int32_t>(container->tag()));
    created->view()->setTag(vclId);
    // Inserted at the end of the subviews, so it becomes the topmost.
    container->insertSubview(created->view(), views.size());
    created->viewControllerDidTapAppear();
    // There may be no old top when the container held no screen yet.
    if (top) top->viewControllerDidTapDisappear();
    completion(created, top);
}

// --- Slides -------------------------------------------------------------------------------

void CViewBaseViewController::moveSwitchViewNextParentViewController(
    const Ptr& container, const Ptr& screen, const SlideBlock& willCompletion,
    const SlideBlock& completion) {
    if (!container || !screen || container == screen) return;
    container->addVclToMaintain(screen);
    container->view()->addSubview(screen->view());
    // The screen just added is the topmost subview, so the Next slide brings it in over the one
    // below.
    container->animationShowViewController(VclSwitchAnimationNext, willCompletion, completion);
}

void CViewBaseViewController::moveSwitchViewNext(const Ptr& screen) {
    moveSwitchViewNextParentViewController(superViewController(), screen);
}

void CViewBaseViewController::moveSwitchViewNextAndDeallocSelf(const Ptr& screen) {
    const Ptr container = superViewController();
    const Ptr me = self();
    moveSwitchViewNextParentViewController(
        container, screen, nullptr,
        [container, me](const std::vector<Ptr>&) { container->deallocViewController(me); });
}

void CViewBaseViewController::moveSwitchViewPrev(const Ptr& container, unsigned prevCount,
                                                 const Value& param) {
    if (!container) return;
    // Only screens are counted here, so plain subviews never become slide ends.
    const auto views = container->screenViews();
    if (views.size() < 2) return;
    const int current = static_cast<int>(views.size()) - 1;
    // A count beyond the screens below stops at the bottom one.
    const int previous = std::max(0, current - static_cast<int>(std::min<unsigned>(
                                                   prevCount, static_cast<unsigned>(current))));
    std::weak_ptr<Object> weakContainer = container->weak_from_this();
    container->animationShowViewController(
        VclSwitchAnimationPrev, views, current, previous,
        [param](const std::vector<Ptr>& screens) {
            // The target screen receives the parameter before the slide moves anything; a nil
            // value is not sent.
            if (!param.isNil()) screens.back()->recvNextVCLReturnParam(param);
        },
        [weakContainer](const std::vector<Ptr>& screens) {
            auto c = std::static_pointer_cast<CViewBaseViewController>(weakContainer.lock());
            if (!c) return;
            // After a Prev slide the list holds only the top screen and the target, so only the
            // top screen is released here.
            for (size_t i = 0; i + 1 < screens.size(); ++i) c->deallocViewController(screens[i]);
        });
}

void CViewBaseViewController::moveSwitchViewPrev(const Ptr& container, const Value& param) {
    moveSwitchViewPrev(container, 1, param);
}

void CViewBaseViewController::moveSwitchViewPrev(const Ptr& container) {
    moveSwitchViewPrev(container, 1, Value());
}

void CViewBaseViewController::moveSwitchViewPrev() {
    moveSwitchViewPrev(superViewController(), 1, Value());
}

void CViewBaseViewController::moveSwitchViewPrevWithParam(const Value& param) {
    moveSwitchViewPrev(superViewController(), 1, param);
}

void CViewBaseViewController::moveSwitchViewPrevPrevVclCls(const Ptr& container,
                                                           const CVclClass* vclClass,
                                                           const Value& param) {
    if (!container || !vclClass) return;
    const auto views = container->subviewsSnapshot();
    unsigned count = 0;
    // Counts screens from the top. Example: with screens [A, B, C] and the class of A, count
    // reaches 3 and the slide goes back 2; the class of the top screen gives count 1 and nothing
    // moves; an absent class moves nothing.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        const auto s = screenOfView(it->get());
        if (!s) continue;
        ++count;
        if (vclClass->isMemberOf(s.get())) {
            if (count > 1) moveSwitchViewPrev(container, count - 1, param);
            return;
        }
    }
}

void CViewBaseViewController::animationShowViewController(int type,
                                                          const std::vector<ViewPtr>& views,
                                                          int current, int previous,
                                                          const SlideBlock& willCompletion,
                                                          const SlideBlock& completion) {
    // A slide needs at least one step, a non-negative target and a top index inside the list.
    if (current - previous < 1 || previous < 0 || static_cast<size_t>(current) >= views.size())
        return;
    // The two ends must be screens; indexes that are not give nothing to slide.
    if (!screenOfView(views[static_cast<size_t>(current)].get()) ||
        !screenOfView(views[static_cast<size_t>(previous)].get()))
        return;
    std::vector<Ptr> screens;
    // Collects screens from the top down to the target; plain views between them are skipped.
    for (int i = current; i >= previous; --i) {
        if (auto s = screenOfView(views[static_cast<size_t>(i)].get())) screens.push_back(s);
    }
    const Ptr top = screens.front();
    const Ptr target = screens.back();
    const ViewPtr container = view();
    // A screen a running pop takes out is popped once: a second pop (a second return that
    // came before the first slide ended) runs nothing, not even its blocks.
    if (type == VclSwitchAnimationPrev && (top->_slidingOut || target->_slidingOut)) return;
    // The mark stays on the top screen until the done block clears it.
    if (type == VclSwitchAnimationPrev) top->_slidingOut = true;

    if (type == VclSwitchAnimationNext) {
        // For Next, the top screen starts one width to the right, off screen, with its bar items
        // hidden.
        CGRect f = top->view()->frame();
        f.origin.x += f.size.width;
        top->view()->setFrame(f);
        top->setNavigationBarItemsAlpha(0);
    } else if (type == VclSwitchAnimationPrev) {
        target->setNavigationBarItemsAlpha(0);
    }
    if (willCompletion) willCompletion(screens);

    if (type == VclSwitchAnimationNext) {
        target->viewControllerWillMoveCenterToLeft();
        top->viewControllerWillMoveRightToCenter();
        // The incoming view goes directly above the target, so the two slide together whatever
        // else is in between.
        container->insertSubviewAbove(top->view(), target->view().get());
    } else if (type == VclSwitchAnimationPrev) {
        top->viewControllerWillMoveCenterToRight();
        // For Prev, the screens between the two ends leave before the animation, with their own
        // hook, so only the top screen and the target slide.
        for (size_t i = 1; i + 1 < screens.size(); ++i) {
            const Ptr& between = screens[i];
            between->viewControllerWillMoveDestoryAppear();
            between->view()->removeFromSuperview();
            removeVclFromMaintain(between);
        }
        screens = {top, target};
        target->viewControllerWillMoveLeftToCenter();
    }

    // The container takes no input until the done block runs.
    container->setUserInteractionEnabled(false);
    UIView::animateWithDuration(
        kSlideDuration, 0, 0,
        [&] {
            auto shift = [](const Ptr& s, CGFloat by) {
                CGRect f = s->view()->frame();
                f.origin.x += by;
                s->view()->setFrame(f);
            };
            if (type == VclSwitchAnimationNext) {
                top->setNavigationBarItemsAlpha(1);
                target->setNavigationBarItemsAlpha(0);
                // Next moves both screens one width left; Prev moves both one width right,
                // uncovering the target.
                shift(top, -top->view()->frame().size.width);
                shift(target, -target->view()->frame().size.width);
            } else if (type == VclSwitchAnimationPrev) {
                top->setNavigationBarItemsAlpha(0);
                target->setNavigationBarItemsAlpha(1);
                shift(top, top->view()->frame().size.width);
                shift(target, target->view()->frame().size.width);
            }
        },
        // The slide keeps its screens until the done block has run, and the lock is lifted
        // however the animation ends.
        [type, screens, container, completion](bool /*finished*/) {
            const Ptr& top = screens.front();
            const Ptr& target = screens.back();
            for (const auto& s : screens) s->setNavigationBarItemsAlpha(1);
            if (type == VclSwitchAnimationPrev) {
                top->viewControllerDidMoveCenterToRight();
                target->viewControllerDidMoveLeftToCenter();
            } else if (type == VclSwitchAnimationNext) {
                target->viewControllerDidMoveCenterToLeft();
                top->viewControllerDidMoveRightToCenter();
            }
            // The caller's block runs before the slide mark is cleared and input is turned back
            // on.
            if (completion) completion(screens);
            if (type == VclSwitchAnimationPrev) top->_slidingOut = false;
            container->setUserInteractionEnabled(true);
        });
}

void CViewBaseViewController::animationShowViewController(int type,
                                                          const SlideBlock& willCompletion,
                                                          const SlideBlock& completion) {
    // Uses screens only, so the two topmost screens slide.
    animationShowViewController(type, screenViews(), willCompletion, completion);
}

void CViewBaseViewController::animationShowViewController(int type,
                                                          const std::vector<ViewPtr>& views,
                                                          const SlideBlock& willCompletion,
                                                          const SlideBlock& completion) {
    if (views.size() < 2) return;
    const int current = static_cast<int>(views.size()) - 1;
    animationShowViewController(type, views, current, current - 1, willCompletion, completion);
}

void CViewBaseViewController::animationShowViewController(int type, int current, int previous,
                                                          const SlideBlock& willCompletion,
                                                          const SlideBlock& completion) {
    // Here the indexes count every subview, plain views included.
    animationShowViewController(type, subviewsSnapshot(), current, previous, willCompletion,
                                completion);
}

// --- Root and top -------------------------------------------------------------------------

std::shared_ptr<UIViewController> CViewBaseViewController::getRootViewController() {
    const auto app = UIApplication::sharedApplication();
    UIWindow* key = app->keyWindow();
    const std::shared_ptr<UIViewController> keyRoot = key ? key->rootViewController() : nullptr;
    // The key window's root wins when it is a screen base.
    if (isKindOf<CViewBaseViewController>(keyRoot)) return keyRoot;
    std::shared_ptr<UIViewController> root = keyRoot;
    if (const auto& delegate = app->delegate()) {
        // When the app delegate has a window, its root replaces the key window's root, even when
        // that root is null.
        if (const auto window = delegate->window()) root = window->rootViewController();
    }
    if (root) return root;
    // Last resort: the first window whose root is a screen base.
    for (UIWindow* w : app->windows()) {
        if (w && isKindOf<CViewBaseViewController>(w->rootViewController())) {
            return w->rootViewController();
        }
    }
    return nullptr;
}

std::shared_ptr<UIViewController> CViewBaseViewController::getTopViewControllerFromRoot() {
    const auto root = getRootViewController();
    Ptr screen = asKindOf<CViewBaseViewController>(root);
    // A root that is not a screen base is returned as it is; otherwise the walk follows the top
    // child screen down to the deepest one.
    if (!screen) return root;
    while (const Ptr child = screen->getTopViewController()) screen = child;
    return screen;
}

std::shared_ptr<UIViewController> CViewBaseViewController::getTopmostPresentedViewController() {
    auto top = getRootViewController();
    if (!top) return nullptr;
    // Any screen under the root may present (a login form its account screens): the
    // presented views lie on the root's window above the root's, the last one topmost.
    if (UIWindow* window = top->view()->window()) {
        const auto& views = window->subviews();
        for (auto it = views.rbegin(); it != views.rend(); ++it) {
            UIViewController* owner = (*it)->viewController();
            // Skips views without a controller, controllers that were not presented, and ones
            // being dismissed.
            if (!owner || !owner->presentingViewController() || owner->isBeingDismissed()) continue;
            top = std::static_pointer_cast<UIViewController>(owner->shared_from_this());
            break;
        }
    }
    // Then follows the presentation chain to its end, stopping at a screen that is being
    // dismissed.
    while (top->presentedViewController() && !top->presentedViewController()->isBeingDismissed())
        top = top->presentedViewController();
    return top;
}

// --- Hooks with a base behaviour ----------------------------------------------------------

void CViewBaseViewController::viewControllerDidTapReAppear() {
    // Base tap hooks only show or hide the view.
    view()->setHidden(false);
}
void CViewBaseViewController::viewControllerDidTapDisappear() {
    view()->setHidden(true);
}
void CViewBaseViewController::viewControllerDidMoveCenterToLeft() {
    // A screen slid out to the left is hidden; it is shown again when it moves back to the centre.
    view()->setHidden(true);
}
void CViewBaseViewController::viewControllerWillMoveLeftToCenter() {
    view()->setHidden(false);
}
