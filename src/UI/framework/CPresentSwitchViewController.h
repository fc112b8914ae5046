#pragma once
// The modal container: presented over the root screen, full screen (hiding the status bar)
// or, built from a class on the tablet idiom, as a 540 × 620 sheet. It keeps itself alive
// from its presentation until its dismissal has completed, tells its delegate about return
// values and closing, and passes rotations on to the root under it and to its children.
// The last one made is current while it lives; the static operations act on it.

#include <functional>
#include <memory>
#include <string>

#include "CMoveSwitchNavigationViewController.h"
#include "OptionalMethods.h"

class CPresentSwitchViewController;

enum class CPresentSwitchViewControllerDelegateOp {
    RecvReturnParam,
    WillClose,
    DidClose,
};

// Every operation is optional.
class CPresentSwitchViewControllerDelegate
    : public OptionalMethods<CPresentSwitchViewControllerDelegateOp> {
public:
    virtual void recvPresentSwitchViewController(CPresentSwitchViewController&,
                                                 const Value& /*returnParam*/) {}
    virtual void presentSwitchViewControllerWillClose(CPresentSwitchViewController&) {}
    virtual void presentSwitchViewControllerDidClose(CPresentSwitchViewController&) {}
};

class CPresentSwitchViewController : public CMoveSwitchNavigationViewController {
public:
    using Completion = std::function<void()>;
    static constexpr CGFloat kPadWidth = 540;
    static constexpr CGFloat kPadHeight = 620;

    // A container that makes a screen of the class, with a parameter carrying its own
    // list, when its view loads: 540 × 620 at the origin on the tablet idiom, else the
    // main screen's bounds.
    CPresentSwitchViewController(const CVclClass* vclClass, ParamPtr param);
    // A container of the screen's view bounds holding the screen.
    static std::shared_ptr<CPresentSwitchViewController> withViewController(const Ptr& screen);
    // A container of the whole screen (width and height exchanged in landscape) holding
    // the screen.
    static std::shared_ptr<CPresentSwitchViewController> withFullScreen(const Ptr& screen);
    ~CPresentSwitchViewController() override;

    std::string className() const override { return "CPresentSwitchViewController"; }

    static Ptr currentMoveSwitchNavigationViewController();
    static std::shared_ptr<CPresentSwitchViewController> current();

    void viewDidLoad() override;

    // Presents the container over the root screen (or the presenter); when presented, the
    // top child hears viewControllerDidMoveRightToCenter and the block runs.
    void presentModalViewComplete(const Completion& complete);
    void presentModalViewController(const std::shared_ptr<UIViewController>& presenter,
                                    const Completion& complete);
    // The same, full screen: the root screen is kept and hidden while the container shows,
    // and the status bar is hidden unless the root is itself a modal container.
    void presentFullScreenModalComplete(const Completion& complete);
    void presentFullScreenModalViewController(const std::shared_ptr<UIViewController>& presenter,
                                              const Completion& complete);
    // Closes: the root screen comes back, the delegate hears the return value (when not
    // nil) and the will-close call, the container is dismissed, then the top child hears
    // viewControllerDidMoveCenterToRight, the delegate the did-close call, the children
    // are deallocated and the block runs.
    void dismissViewComplete(const Value& returnParam, const Completion& complete);
    void dismissViewComplete(const Completion& complete) { dismissViewComplete(Value(), complete); }

    // The same operations on the current container (nothing without one).
    static void setCurrentHiddenStatusBar(bool hidden);
    static void dismissCurrentViewComplete(const Completion& complete);
    static void dismissCurrentViewComplete(const Value& returnParam, const Completion& complete);

    bool hiddenStatusBar() const { return _hiddenStatusBar; }
    void setHiddenStatusBar(bool hidden);
    bool prefersStatusBarHidden() const override { return _hiddenStatusBar; }

    int orientationType() const { return _orientationType; }
    void setOrientationType(int type) { _orientationType = type; }
    bool shouldAutorotate() const override { return _orientationType != 0; }
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;
    void willRotateToInterfaceOrientation(UIInterfaceOrientation orientation,
                                          double duration) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation,
                                                   double duration) override;

    const std::weak_ptr<CPresentSwitchViewControllerDelegate>& delegate() const {
        return _delegate;
    }
    void setDelegate(std::weak_ptr<CPresentSwitchViewControllerDelegate> delegate) {
        _delegate = std::move(delegate);
    }
    const std::shared_ptr<UIViewController>& rootvcl() const { return _rootvcl; }

private:
    explicit CPresentSwitchViewController(CGRect frame);
    void present(const std::shared_ptr<UIViewController>& presenter, bool fullScreen,
                 const Completion& complete);
    void finishDismissal(const Completion& complete);
    // The rotation message to the root under the container and each child, bottom to top.
    void forwardRotation(const std::function<void(UIViewController&)>& send);

    const CVclClass* _cla = nullptr;
    std::shared_ptr<UIViewController> _rootvcl;
    int _orientationType = 0;
    std::weak_ptr<CPresentSwitchViewControllerDelegate> _delegate;
    bool _hiddenStatusBar = false;
    // Held from presentation until the dismissal has completed.
    std::shared_ptr<CPresentSwitchViewController> _keepAlive;
};
