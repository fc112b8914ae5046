#pragma once
// View controllers: the owner of a screen's view, loaded lazily.
//
// view() loads the view on first use: loadView (a plain view of the screen's application
// frame by default), then viewDidLoad. Presenting shows another controller's view over the
// window (sliding up from the bottom edge over kPresentationDuration when animated) and
// owns it until it is dismissed (sliding down). Appearance callbacks go to both sides;
// completions run when the slide has ended (at once when not animated).
//
// Controllers are used on the main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UIInterfaceOrientation.h"
#include "UIResponder.h"
#include "UIView.h"

enum class UIStatusBarStyle { Default = 0, LightContent = 1, BlackOpaque = 2 };
enum class UIStatusBarAnimation { None = 0, Fade = 1, Slide = 2 };

class UINavigationController;

class UIViewController : public UIResponder {
public:
    static constexpr double kPresentationDuration = 0.3;
    // A rotation animates over this duration.
    static constexpr double kRotationDuration = 0.3;

    UIViewController();
    ~UIViewController() override;
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    std::string className() const override { return "UIViewController"; }

    // --- View -----------------------------------------------------------------------
    // The view, loaded on first use.
    const std::shared_ptr<UIView>& view();
    bool isViewLoaded() const { return m_view != nullptr; }
    // Replaces the view (none unloads it: the next view() loads again).
    void setView(std::shared_ptr<UIView> view);
    // Makes the view; the base makes a plain view of the application frame. Overrides set
    // it with setView.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // The application received a memory warning; the base does nothing.
    virtual void didReceiveMemoryWarning() {}

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }

    // --- Presentation ---------------------------------------------------------------
    // Presents over the window of this controller's view (the key window when it has
    // none). Ignored when this controller already presents one or the other is presented.
    void presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                               std::function<void()> completion = nullptr);
    // Dismisses what this controller presents, or (when it presents nothing) this
    // controller from its presenter. What the dismissed controller presents goes with it.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);
    // The movie player's presentation: as presentViewController, animated.
    void presentMoviePlayerViewControllerAnimated(std::shared_ptr<UIViewController> player);
    void dismissMoviePlayerViewControllerAnimated();
    const std::shared_ptr<UIViewController>& presentedViewController() const { return m_presented; }
    // Not owned.
    UIViewController* presentingViewController() const { return m_presenting; }
    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }

    // --- Containment ----------------------------------------------------------------
    void addChildViewController(std::shared_ptr<UIViewController> child);
    void removeFromParentViewController();
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const {
        return m_children;
    }
    // Not owned.
    UIViewController* parentViewController() const { return m_parent; }
    virtual void willMoveToParentViewController(UIViewController* /*parent*/) {}
    virtual void didMoveToParentViewController(UIViewController* /*parent*/) {}
    // The navigation controller among the parents, if any.
    UINavigationController* navigationController() const;

    // --- Status bar -----------------------------------------------------------------
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual UIStatusBarStyle preferredStatusBarStyle() const { return UIStatusBarStyle::Default; }
    // Asks the application to show the status bar as the top controller prefers (systems
    // from 7).
    void setNeedsStatusBarAppearanceUpdate();

    // --- Rotation -------------------------------------------------------------------
    virtual bool shouldAutorotate() const { return true; }
    virtual unsigned supportedInterfaceOrientations() const {
        return UIInterfaceOrientationMaskAllButUpsideDown;
    }
    // The older question; the base answers yes for portrait only.
    virtual bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const {
        return orientation == UIInterfaceOrientation::Portrait;
    }
    virtual void willRotateToInterfaceOrientation(UIInterfaceOrientation, double /*duration*/) {}
    virtual void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation,
                                                           double /*duration*/) {}
    virtual void didRotateFromInterfaceOrientation(UIInterfaceOrientation) {}
    // The status bar's orientation.
    UIInterfaceOrientation interfaceOrientation() const;

    UIResponder* nextResponder() const override;

    // Every controller alive, in the order made (memory warnings go to each).
    static std::vector<UIViewController*> allControllers();

private:
    void finishPresentation(const std::shared_ptr<UIViewController>& controller, bool animated,
                            const std::function<void()>& completion);
    void finishDismissal(const std::shared_ptr<UIViewController>& controller, bool animated,
                         const std::function<void()>& completion);
    // Takes away what this controller presents (and what that presents) without telling
    // this controller.
    void dismissPresentedQuietly();

    std::shared_ptr<UIView> m_view;
    std::string m_title;
    std::shared_ptr<UIViewController> m_presented;
    UIViewController* m_presenting = nullptr;
    std::vector<std::shared_ptr<UIViewController>> m_children;
    UIViewController* m_parent = nullptr;
    bool m_beingPresented = false;
    bool m_beingDismissed = false;
};
