/*
 * Implements windows on top of UIView and the application's window list. Construction registers
 * the window and destruction unregisters it; becoming key, being shown and level changes are
 * reported to the application, the text caret or the display cycle. The root controller's view is
 * placed at contentFrame: the bounds on system 7 and later or while the status bar is hidden, and
 * otherwise the application frame converted into window space and clipped to the bounds.
 * layoutRootView applies that frame again later.
 */
#include "UIWindow.h"

#include "DisplayCycle.h"
#include "TextCaret.h"
#include "UIApplication.h"
#include "UIDevice.h"
#include "UIScreen.h"
#include "UIViewController.h"

UIWindow::UIWindow(CGRect frame) : UIView(frame) {
    // Windows start hidden.
    layer()->setHidden(true);
    UIApplication::sharedApplication()->registerWindow(this);
}

UIWindow::~UIWindow() {
    UIApplication::sharedApplication()->unregisterWindow(this);
}

void UIWindow::makeKeyAndVisible() {
    // Shown before becoming key, so a hidden window reports windowShown before windowBecameKey.
    setHidden(false);
    makeKeyWindow();
}

void UIWindow::makeKeyWindow() {
    UIApplication::sharedApplication()->windowBecameKey(this);
}

bool UIWindow::isKeyWindow() const {
    return UIApplication::sharedApplication()->keyWindow() == this;
}

void UIWindow::setHidden(bool hidden) {
    const bool wasHidden = isHidden();
    UIView::setHidden(hidden);
    // Only a change from hidden to shown reports windowShown; showing a window that is already
    // shown reports nothing.
    if (wasHidden && !hidden) UIApplication::sharedApplication()->windowShown(this);
    // An alert's window covers the carets of the windows below it while shown.
    if (wasHidden != hidden) TextCaret::windowsChanged();
}

void UIWindow::setWindowLevel(UIWindowLevel level) {
    // The level orders the windows on the screen.
    if (level != m_windowLevel) DisplayCycle::noteChange();
    m_windowLevel = level;
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    // Setting the same controller again does nothing, so its view is not removed and added again.
    if (controller == m_root) return;
    // The old root's view is removed only while it is still this window's direct subview;
    // isViewLoaded keeps it from being loaded only to be removed.
    if (m_root && m_root->isViewLoaded() && m_root->view()->superview() == this) {
        m_root->view()->removeFromSuperview();
    }
    m_root = std::move(controller);
    if (!m_root) return;
    // view() loads the view if needed; the frame is set before addSubview, and the appear
    // callbacks go around the add with animated false.
    const auto& view = m_root->view();
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view->setFrame(contentFrame());
    m_root->viewWillAppear(false);
    addSubview(view);
    m_root->viewDidAppear(false);
    UIApplication::sharedApplication()->updateStatusBarAppearance();
}

CGRect UIWindow::contentFrame() const {
    const CGRect b = bounds();
    auto app = UIApplication::sharedApplication();
    if (UIDevice::currentDevice()->systemMajorVersion() >= 7 || app->isStatusBarHidden()) return b;
    // Before 7, content starts below the status bar: the application frame in this
    // window's space, limited to the window.
    const CGRect appFrame = UIScreen::mainScreen()->applicationFrame();
    // For example, with the window at the screen origin and bounds of 320 by 480, an application
    // frame of 0,20,320,460 stays 0,20,320,460 after conversion and intersection.
    const CGPoint origin = convertPointFromScreen(appFrame.origin);
    CGRect r{origin, appFrame.size};
    r = CGRectIntersection(r, b);
    // An empty intersection, when the window lies outside the application frame, falls back to the
    // full bounds.
    return CGRectIsNull(r) ? b : r;
}

void UIWindow::layoutRootView() {
    // Does nothing when there is no root, when its view is unloaded, or when the view has been
    // moved out of this window.
    if (!m_root || !m_root->isViewLoaded()) return;
    const auto& view = m_root->view();
    if (view->superview() != this) return;
    if (!CGAffineTransformIsIdentity(view->transform())) return;  // turned: left as it is
    view->setFrame(contentFrame());
}

CGPoint UIWindow::convertPointToScreen(CGPoint point) const {
    return layer()->convertPointToSuperlayer(point);
}

CGPoint UIWindow::convertPointFromScreen(CGPoint point) const {
    return layer()->convertPointFromSuperlayer(point);
}

UIResponder* UIWindow::nextResponder() const {
    // A window passes responder events on to the shared application.
    return UIApplication::sharedApplication().get();
}
