/*
 * Keeps a stack of child controllers whose last entry is the top, and shows only the top one's
 * view in a clipping container the size of the application frame. Push, pop, pop-to-root and
 * setViewControllers first change the child list, then pass the new and old top to show, which
 * places the incoming view, sends the appearance calls and slides or swaps the views. Before the
 * container is loaded only the list changes, and loadView later adds whatever is on top.
 */
#include "UINavigationController.h"

#include "UIScreen.h"

UINavigationController::UINavigationController(std::shared_ptr<UIViewController> root) {
    if (root) addChildViewController(std::move(root));
}

void UINavigationController::loadView() {
    auto view = std::make_shared<UIView>(UIScreen::mainScreen()->applicationFrame());
    view->setClipsToBounds(true);
    setView(view);
    if (auto top = topViewController()) {
        const auto& v = top->view();
        v->setFrame(view->bounds());
        // Flexible width and height keep the top view filling the container when the container is
        // later resized.
        v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        view->addSubview(v);
    }
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
    const auto& list = childViewControllers();
    return list.empty() ? nullptr : list.back();
}

void UINavigationController::show(const std::shared_ptr<UIViewController>& incoming,
                                  const std::shared_ptr<UIViewController>& outgoing, bool animated,
                                  bool forward) {
    // With no loaded container there is nothing to move, and no appearance calls are sent either.
    if (!isViewLoaded()) return;
    const auto& container = view();
    const CGRect bounds = container->bounds();
    if (incoming) {
        const auto& v = incoming->view();
        v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        CGRect start = bounds;
        // A forward animated transition starts the new view one width to the right, e.g. x=320 in
        // a 320-point container; every other case places it straight over the bounds.
        if (animated && forward) start.origin.x += bounds.size.width;
        UIView::performWithoutAnimation([&] { v->setFrame(start); });
        incoming->viewWillAppear(animated);
        // Going back, the incoming view goes below the outgoing one so the outgoing view slides
        // off over it.
        if (forward || !outgoing || !outgoing->isViewLoaded()) {
            container->addSubview(v);
        } else {
            container->insertSubviewBelow(v, outgoing->view().get());
        }
    }
    if (outgoing) outgoing->viewWillDisappear(animated);
    // Holds its own shared pointers, so both controllers live until the completion removes the old
    // view and sends did-disappear and did-appear.
    auto finish = [incoming, outgoing, animated](bool) {
        if (outgoing && outgoing->isViewLoaded()) outgoing->view()->removeFromSuperview();
        if (outgoing) outgoing->viewDidDisappear(animated);
        if (incoming) incoming->viewDidAppear(animated);
    };
    if (!animated) {
        finish(true);
        return;
    }
    UIView::animateWithDuration(
        kTransitionDuration, 0, 0,
        [&] {
            if (incoming) incoming->view()->setFrame(bounds);
            if (outgoing && outgoing->isViewLoaded()) {
                CGRect away = bounds;
                // Forward, the old view drifts a third of a width left (about -106.7 in 320
                // points) as the new one covers it; back, it moves a full width right, out of the
                // container.
                away.origin.x += forward ? -bounds.size.width / 3 : bounds.size.width;
                outgoing->view()->setFrame(away);
            }
        },
        finish);
}

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> controller,
                                                bool animated) {
    // Refuses null and any controller that already has a parent, including one already in this
    // stack.
    if (!controller || controller->parentViewController()) return;
    auto outgoing = topViewController();
    addChildViewController(controller);
    controller->didMoveToParentViewController(this);
    show(controller, outgoing, animated, true);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
    const auto& list = childViewControllers();
    if (list.size() < 2) return nullptr;
    auto outgoing = list.back();
    auto incoming = list[list.size() - 2];
    outgoing->willMoveToParentViewController(nullptr);
    outgoing->removeFromParentViewController();
    show(incoming, outgoing, animated, false);
    return outgoing;
}

std::vector<std::shared_ptr<UIViewController>>
UINavigationController::popToRootViewControllerAnimated(bool animated) {
    std::vector<std::shared_ptr<UIViewController>> popped;
    // A copy, since removing each child changes the live list while this loop walks it.
    const auto list = childViewControllers();
    if (list.size() < 2) return popped;
    auto outgoing = list.back();
    for (size_t i = 1; i < list.size(); ++i) {
        popped.push_back(list[i]);
        list[i]->willMoveToParentViewController(nullptr);
        list[i]->removeFromParentViewController();
    }
    show(list.front(), outgoing, animated, false);
    return popped;
}

void UINavigationController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> controllers, bool animated) {
    auto outgoing = topViewController();
    const auto old = childViewControllers();
    for (const auto& c : old) c->removeFromParentViewController();
    for (const auto& c : controllers) {
        if (!c) continue;
        addChildViewController(c);
        c->didMoveToParentViewController(this);
    }
    auto incoming = topViewController();
    // An unchanged top leaves the views as they are; any other new top, even one lower in the old
    // stack, arrives as a forward push.
    if (incoming != outgoing) show(incoming, outgoing, animated, true);
}
