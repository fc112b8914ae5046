/*
 * Implements the controller lifecycle: a process-wide list of live controllers, lazy view loading,
 * modal presentation and dismissal, and parent–child containment. view() calls loadView and then
 * viewDidLoad only while no view is set, and setView keeps the view's back pointer to its
 * controller in step. Presentation links the two controllers both ways (m_presented owns,
 * m_presenting does not), sends the will-callbacks and adds the view to the window; when the slide
 * ends, or at once, finishPresentation sends the did-callbacks and runs the completion. Dismissal
 * mirrors this through finishDismissal. The destructor clears the back pointers that its view, its
 * presented controller and its children hold to it.
 */
#include "UIViewController.h"

#include <algorithm>

#include "UIApplication.h"
#include "UINavigationController.h"
#include "UIScreen.h"
#include "UIWindow.h"

namespace {

// A function-local static, so the list exists before any controller is constructed, whatever the
// order of static initialisation.
std::vector<UIViewController*>& registry() {
    static std::vector<UIViewController*> all;
    return all;
}

}  // namespace

UIViewController::UIViewController() {
    // Appended in construction order, which is the order allControllers reports.
    registry().push_back(this);
}

UIViewController::~UIViewController() {
    auto& all = registry();
    // The erase-remove idiom drops this controller from the list of raw pointers, so no entry is
    // left pointing at a destroyed object.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // Each back pointer is cleared only if it still names this controller, because another
    // controller may have taken the view or the presented controller since.
    if (m_view && m_view->m_viewController == this) m_view->m_viewController = nullptr;
    if (m_presented && m_presented->m_presenting == this) m_presented->m_presenting = nullptr;
    for (auto& child : m_children) {
        if (child->m_parent == this) child->m_parent = nullptr;
    }
}

std::vector<UIViewController*> UIViewController::allControllers() {
    // Returns a copy, so a caller can keep looping even if controllers are made or destroyed
    // during the loop.
    return registry();
}

// --- View -------------------------------------------------------------------------------

const std::shared_ptr<UIView>& UIViewController::view() {
    // loadView may set the view itself; if an override sets nothing, a plain view of the
    // application frame is installed, so viewDidLoad runs with a view in place.
    if (!m_view) {
        loadView();
        if (!m_view) setView(std::make_shared<UIView>(UIScreen::mainScreen()->applicationFrame()));
        viewDidLoad();
    }
    return m_view;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
    // Setting the same view again does nothing, so its back pointer is not cleared and set again.
    if (view == m_view) return;
    if (m_view && m_view->m_viewController == this) m_view->m_viewController = nullptr;
    m_view = std::move(view);
    if (m_view) {
        // A view belongs to one controller.
        if (m_view->m_viewController && m_view->m_viewController != this) {
            // Taking a view from another controller unloads that controller's view, so its next
            // view() loads a new one.
            m_view->m_viewController->m_view.reset();
        }
        m_view->m_viewController = this;
    }
}

void UIViewController::loadView() {
    setView(std::make_shared<UIView>(UIScreen::mainScreen()->applicationFrame()));
}

// --- Presentation -----------------------------------------------------------------------

namespace {

// Searches this controller's window first, then each presenter up the chain, then the key window.
// isViewLoaded is checked before each view() so that the search never loads a view as a side
// effect.
UIWindow* windowFor(UIViewController& controller) {
    if (controller.isViewLoaded()) {
        if (UIWindow* w = controller.view()->window()) return w;
    }
    for (UIViewController* p = controller.presentingViewController(); p;
         p = p->presentingViewController()) {
        if (p->isViewLoaded() && p->view()->window()) return p->view()->window();
    }
    return UIApplication::sharedApplication()->keyWindow();
}

}  // namespace

void UIViewController::presentViewController(std::shared_ptr<UIViewController> controller,
                                             bool animated, std::function<void()> completion) {
    // Refuses a null controller, this controller itself, a second presentation from this
    // controller, or a controller that is already presented; the call then does nothing and the
    // completion never runs.
    if (!controller || controller.get() == this || m_presented || controller->m_presenting) return;
    UIWindow* window = windowFor(*this);
    m_presented = controller;
    controller->m_presenting = this;
    controller->m_beingPresented = true;

    // Calling view() loads the presented controller's view before any appearance callback is sent.
    const auto& view = controller->view();
    // Without a window the target is the screen bounds and the view is added nowhere, but the
    // callbacks and the completion still run.
    const CGRect target = window ? window->contentFrame() : UIScreen::mainScreen()->bounds();
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    controller->viewWillAppear(animated);
    viewWillDisappear(animated);
    if (window) window->addSubview(view);
    UIApplication::sharedApplication()->updateStatusBarAppearance();
    if (!animated) {
        view->setFrame(target);
        finishPresentation(controller, animated, completion);
        return;
    }
    CGRect below = target;
    // The view starts one window height lower. For example, a target at y 20 in a window 480 tall
    // starts at y 500, just below the bottom edge.
    below.origin.y += window ? window->bounds().size.height : target.size.height;
    // The start frame is set outside animation, so the slide begins off screen instead of
    // animating down to it.
    UIView::performWithoutAnimation([&] { view->setFrame(below); });
    // shared_from_this requires this controller to be owned by a shared_ptr. The weak reference
    // means a presenter destroyed during the slide skips finishPresentation, and the completion
    // then never runs; the copied controller stays alive until the slide ends.
    std::weak_ptr<UIViewController> weakSelf =
        std::static_pointer_cast<UIViewController>(shared_from_this());
    UIView::animateWithDuration(
        kPresentationDuration, 0, UIViewAnimationOptionCurveEaseOut,
        [&] { view->setFrame(target); },
        [weakSelf, controller, animated, completion](bool) {
            // The finished flag is ignored, so an interrupted slide still finishes the
            // presentation.
            if (auto self = weakSelf.lock()) {
                self->finishPresentation(controller, animated, completion);
            }
        });
}

void UIViewController::finishPresentation(const std::shared_ptr<UIViewController>& controller,
                                          bool animated, const std::function<void()>& completion) {
    // The flag is cleared before the callbacks, so viewDidAppear sees isBeingPresented as false.
    controller->m_beingPresented = false;
    controller->viewDidAppear(animated);
    viewDidDisappear(animated);
    if (completion) completion();
}

void UIViewController::dismissViewControllerAnimated(bool animated,
                                                     std::function<void()> completion) {
    // Works from either side: a presenter dismisses what it shows, and a presented controller that
    // presents nothing asks its presenter.
    UIViewController* presenter = m_presented ? this : m_presenting;
    if (!presenter || !presenter->m_presented) return;
    auto controller = presenter->m_presented;
    // A second dismissal during the slide is ignored, and the completion of that later call never
    // runs.
    if (controller->m_beingDismissed) return;
    // What the dismissed controller presents goes first, at once and quietly.
    controller->dismissPresentedQuietly();
    controller->m_beingDismissed = true;
    controller->viewWillDisappear(animated);
    presenter->viewWillAppear(animated);
    // Finishes at once when not animated or when the view is not in a view tree, because nothing
    // is on screen to slide; checking isViewLoaded first keeps view() from loading a view only to
    // dismiss it.
    if (!animated || !controller->isViewLoaded() || !controller->view()->superview()) {
        presenter->finishDismissal(controller, animated, completion);
        return;
    }
    const auto& view = controller->view();
    CGRect below = view->frame();
    // Slides down by the superview's height from the current frame; for example, y 20 in a window
    // 480 tall ends at y 500.
    below.origin.y += view->superview()->bounds().size.height;
    // As with presentation, only a live presenter finishes the dismissal, and the finished flag is
    // ignored.
    std::weak_ptr<UIViewController> weakPresenter =
        std::static_pointer_cast<UIViewController>(presenter->shared_from_this());
    UIView::animateWithDuration(
        kPresentationDuration, 0, UIViewAnimationOptionCurveEaseIn, [&] { view->setFrame(below); },
        [weakPresenter, controller, animated, completion](bool) {
            if (auto p = weakPresenter.lock()) {
                p->finishDismissal(controller, animated, completion);
            }
        });
}

// Recurses first, so the deepest presented controller goes first. Each removed controller gets its
// disappear callbacks with animated false; this presenter gets no appear callbacks.
void UIViewController::dismissPresentedQuietly() {
    auto controller = m_presented;
    if (!controller) return;
    controller->dismissPresentedQuietly();
    controller->viewWillDisappear(false);
    if (controller->isViewLoaded()) controller->view()->removeFromSuperview();
    controller->viewDidDisappear(false);
    m_presented.reset();
    if (controller->m_presenting == this) controller->m_presenting = nullptr;
}

void UIViewController::finishDismissal(const std::shared_ptr<UIViewController>& controller,
                                       bool animated, const std::function<void()>& completion) {
    // The view is removed before viewDidDisappear, so the callback sees it out of the view tree.
    if (controller->isViewLoaded()) controller->view()->removeFromSuperview();
    controller->m_beingDismissed = false;
    controller->viewDidDisappear(animated);
    viewDidAppear(animated);
    if (m_presented == controller) m_presented.reset();
    if (controller->m_presenting == this) controller->m_presenting = nullptr;
    // The status bar is refreshed after the links are cleared, so the dismissed controller is no
    // longer linked when it runs.
    UIApplication::sharedApplication()->updateStatusBarAppearance();
    if (completion) completion();
}

void UIViewController::presentMoviePlayerViewControllerAnimated(
    std::shared_ptr<UIViewController> player) {
    presentViewController(std::move(player), true);
}

void UIViewController::dismissMoviePlayerViewControllerAnimated() {
    // Does nothing unless this controller presents something, so it never dismisses this
    // controller from its own presenter.
    if (m_presented) dismissViewControllerAnimated(true);
}

// --- Containment ------------------------------------------------------------------------

void UIViewController::addChildViewController(std::shared_ptr<UIViewController> child) {
    // Null and self are ignored; adding a child to the parent it already has is a no-op, so
    // m_children never holds it twice.
    if (!child || child.get() == this) return;
    if (child->m_parent == this) return;
    // A child that moves from another parent is first removed there, which sends it
    // didMoveToParentViewController(nullptr).
    if (child->m_parent) child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    m_children.push_back(child);
    child->m_parent = this;
}

void UIViewController::removeFromParentViewController() {
    UIViewController* parent = m_parent;
    if (!parent) return;
    // A strong reference keeps this controller alive while the parent's shared_ptr to it is
    // erased; it also requires shared ownership.
    auto keep = std::static_pointer_cast<UIViewController>(shared_from_this());
    auto& list = parent->m_children;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    m_parent = nullptr;
    didMoveToParentViewController(nullptr);
}

UINavigationController* UIViewController::navigationController() const {
    // Walks up the parents, so a controller nested deeper under a navigation controller still
    // finds it; presenters are not followed.
    for (UIViewController* p = m_parent; p; p = p->m_parent) {
        if (auto* nav = dynamic_cast<UINavigationController*>(p)) return nav;
    }
    return nullptr;
}

// --- Status bar and rotation ------------------------------------------------------------

void UIViewController::setNeedsStatusBarAppearanceUpdate() {
    UIApplication::sharedApplication()->updateStatusBarAppearance();
}

UIInterfaceOrientation UIViewController::interfaceOrientation() const {
    return UIApplication::sharedApplication()->statusBarOrientation();
}

UIResponder* UIViewController::nextResponder() const {
    // Responder chain: the superview when the view is in a tree (a root view's superview is its
    // window), then the presenter, then the parent.
    if (m_view && m_view->superview()) return m_view->superview();
    if (m_presenting) return m_presenting;
    return m_parent;
}
