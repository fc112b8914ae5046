#pragma once
// Windows: the roots of view trees that are shown. A window is hidden until made visible
// (makeKeyAndVisible, or setHidden(false)); its frame is in screen coordinates. Every
// window registers with the application while it exists (UIApplication::windows, ordered
// by window level, then by the order they were made visible).
//
// The root view controller's view fills the window: its bounds, or below the status bar
// (the application frame) on systems before 7 while the status bar shows.

#include <memory>
#include <string>

#include "UIView.h"

class UIViewController;

using UIWindowLevel = double;
inline constexpr UIWindowLevel UIWindowLevelNormal = 0;
inline constexpr UIWindowLevel UIWindowLevelStatusBar = 1000;
inline constexpr UIWindowLevel UIWindowLevelAlert = 2000;

class UIWindow : public UIView {
public:
    explicit UIWindow(CGRect frame = CGRect{});
    ~UIWindow() override;

    std::string className() const override { return "UIWindow"; }

    // Shows the window and makes it the key window.
    void makeKeyAndVisible();
    // Makes the window the key window (shown or not).
    void makeKeyWindow();
    bool isKeyWindow() const;
    // Hooks around becoming and ceasing to be the key window; the defaults do nothing.
    virtual void becomeKeyWindow() {}
    virtual void resignKeyWindow() {}

    // Showing a window brings it to the front of its level among the windows.
    void setHidden(bool hidden) override;

    UIWindowLevel windowLevel() const { return m_windowLevel; }
    void setWindowLevel(UIWindowLevel level);

    // Owned. Setting it puts the controller's view (loaded if need be) into the window,
    // replacing the previous root view.
    const std::shared_ptr<UIViewController>& rootViewController() const { return m_root; }
    void setRootViewController(std::shared_ptr<UIViewController> controller);

    // The frame a full-window controller's view takes in this window (see above).
    CGRect contentFrame() const;
    // Puts the root view in its place again (after a status bar change).
    void layoutRootView();

    // Points between this window's space and the screen's.
    CGPoint convertPointToScreen(CGPoint point) const;
    CGPoint convertPointFromScreen(CGPoint point) const;

    UIResponder* nextResponder() const override;

    // Delivers a touch event: every touch of it in the Began phase is hit-tested (its view
    // and recognisers fixed); then, phase by phase, the recognisers see the touches, then
    // the touches' views (unless a recogniser took them) through the responder chain.
    virtual void sendEvent(UIEvent& event);

    // Made visible (an ordering stamp for the window list).
    unsigned long long visibleOrder() const { return m_visibleOrder; }

private:
    friend class UIApplication;
    std::shared_ptr<UIViewController> m_root;
    UIWindowLevel m_windowLevel = UIWindowLevelNormal;
    unsigned long long m_visibleOrder = 0;
};
