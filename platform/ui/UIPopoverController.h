#pragma once
// A popover: a controller's view in a bubble pointing at a place. Only the tablet idiom
// shows popovers; this stand-in records what it was asked to present and where, and a test
// dismisses it as the user's tap outside would (`userDismiss`).

#include <memory>

#include "Geometry.h"
#include "OptionalMethods.h"
#include "Value.h"

class UIPopoverController;
class UIView;
class UIViewController;

enum UIPopoverArrowDirection : unsigned {
    UIPopoverArrowDirectionUp = 1u << 0,
    UIPopoverArrowDirectionDown = 1u << 1,
    UIPopoverArrowDirectionLeft = 1u << 2,
    UIPopoverArrowDirectionRight = 1u << 3,
    UIPopoverArrowDirectionAny = 0xFu,
};

enum class UIPopoverControllerDelegateOp { ShouldDismiss, DidDismiss };

class UIPopoverControllerDelegate : public OptionalMethods<UIPopoverControllerDelegateOp> {
public:
    virtual bool popoverControllerShouldDismissPopover(UIPopoverController&) { return true; }
    virtual void popoverControllerDidDismissPopover(UIPopoverController&) {}
};

class UIPopoverController : public Object {
public:
    explicit UIPopoverController(std::shared_ptr<UIViewController> contentViewController);

    std::string className() const override { return "UIPopoverController"; }

    const std::shared_ptr<UIViewController>& contentViewController() const { return m_content; }
    void setContentViewController(std::shared_ptr<UIViewController> c) { m_content = std::move(c); }
    CGSize popoverContentSize() const { return m_contentSize; }
    void setPopoverContentSize(CGSize size) { m_contentSize = size; }
    std::weak_ptr<UIPopoverControllerDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<UIPopoverControllerDelegate> d) { m_delegate = std::move(d); }

    void presentPopoverFromRect(CGRect rect, UIView* view, unsigned permittedArrowDirections,
                                bool animated);
    // Code dismisses: the delegate hears nothing.
    void dismissPopoverAnimated(bool animated);
    bool isPopoverVisible() const { return m_visible; }

    // What the last presentation asked for.
    CGRect presentedFromRect() const { return m_fromRect; }
    // None once that view has gone.
    const UIView* presentedInView() const;
    unsigned permittedArrowDirections() const { return m_arrows; }

    // The user taps outside: should-dismiss is asked, and did-dismiss told when it goes.
    // Answers whether it went.
    bool userDismiss();

private:
    std::shared_ptr<UIViewController> m_content;
    CGSize m_contentSize{320, 480};
    std::weak_ptr<UIPopoverControllerDelegate> m_delegate;
    bool m_visible = false;
    CGRect m_fromRect{};
    std::weak_ptr<const Object> m_inView;
    unsigned m_arrows = 0;
};
