#pragma once
// A stack of view controllers, the top one's view filling the container. Pushing slides
// the new view in from the right (kTransitionDuration when animated); popping slides the
// top view out to the right. No bar is drawn: screens draw their own navigation bars.

#include <memory>
#include <vector>

#include "UIViewController.h"

class UINavigationController : public UIViewController {
public:
    static constexpr double kTransitionDuration = 0.35;

    explicit UINavigationController(std::shared_ptr<UIViewController> root = nullptr);

    std::string className() const override { return "UINavigationController"; }

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const {
        return childViewControllers();
    }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                            bool animated = false);
    std::shared_ptr<UIViewController> topViewController() const;

    // Ignored for a controller already in a stack.
    void pushViewController(std::shared_ptr<UIViewController> controller, bool animated);
    // The popped controller; none when only the root is left.
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);

    void loadView() override;

private:
    void show(const std::shared_ptr<UIViewController>& incoming,
              const std::shared_ptr<UIViewController>& outgoing, bool animated, bool forward);
};
