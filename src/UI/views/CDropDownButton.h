#pragma once
// Two small controls that open a list or a panel from a title.
//
// CDropDownButton: a button with a stretchable background and a down arrow at its right.
// On a tablet a tap presents its popover; on a phone (or a device that cannot say which it
// is) a tap asks the delegate to open whatever list belongs to the button. Owners learn of
// taps only through the delegate: targets added from outside are ignored.
//
// CDropdownTipButton: a navigation-bar title with an optional head image at its left and
// an arrow at its right, whose text, head image and arrow may change with a short
// animation; a tap reports to the delegate.

#include <memory>
#include <string>

#include "OptionalMethods.h"
#include "UIButton.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIPopoverController.h"
#include "UIViewController.h"

class CDropDownButton;
class CDropdownTipButton;

enum class CDropDownButtonDelegateOp {
    ShouldDismissPopover,
    DidDismissPopover,
    WillShowPopover,
    ShouldDelayShowPopover,
    DropDownButtonClick,
    DropDownButtonReset,
};

// Every operation is optional: declare the ones answered with setResponds.
class CDropDownButtonDelegate : public OptionalMethods<CDropDownButtonDelegateOp> {
public:
    virtual bool popoverControllerShouldDismissPopover(CDropDownButton& /*button*/,
                                                       UIPopoverController& /*popover*/) {
        return true;
    }
    virtual void popoverControllerDidDismissPopover(CDropDownButton& /*button*/,
                                                    UIPopoverController& /*popover*/) {}
    virtual void popoverControllerWillShowPopover(CDropDownButton& /*button*/,
                                                  UIPopoverController& /*popover*/) {}
    // Yes keeps the popover closed on this tap.
    virtual bool popoverControllerShouldDelayShowPopover(CDropDownButton& /*button*/,
                                                         UIPopoverController* /*popover*/) {
        return false;
    }
    virtual void dropDownButtonClick(CDropDownButton& /*button*/) {}
    virtual void dropDownButtonReset(CDropDownButton& /*button*/) {}
};

// A popover's content that wants to know the button it belongs to.
class CDropDownButtonContent {
public:
    virtual ~CDropDownButtonContent() = default;
    virtual void setDropDownButton(const std::weak_ptr<CDropDownButton>& button) = 0;
};

class CDropDownButton : public UIButton {
public:
    // The button; with a controller, a popover holding it (arrow up).
    explicit CDropDownButton(CGRect frame = CGRect{},
                             std::shared_ptr<UIViewController> vcl = nullptr);
    ~CDropDownButton() override;

    std::string className() const override { return "CDropDownButton"; }

    CGRect titleRectForContentRect(CGRect contentRect) const override;
    // Owners' targets are ignored: taps reach them only through the delegate.
    void addTarget(const void* target, UIControlAction action, unsigned events) override;

    void setTitle(const std::string& title);
    std::string title() const { return titleForState(UIControlStateNormal); }
    void setBackgroundImage(std::shared_ptr<UIImage> image);
    std::shared_ptr<UIImage> backgroundImage() const {
        return backgroundImageForState(UIControlStateNormal);
    }
    void setFont(std::shared_ptr<UIFont> font);
    std::shared_ptr<UIFont> font() const;
    void setFontColor(std::shared_ptr<UIColor> color);
    std::shared_ptr<UIColor> fontColor() const { return titleColorForState(UIControlStateNormal); }

    // A tap: the popover on a tablet (unless the delegate delays it), else the delegate's
    // click.
    void btnClick();
    void dropDown() { btnClick(); }
    void presentPopover();
    void dismissPopover();
    // Clears the title and tells the delegate.
    void reset();

    const std::shared_ptr<UIPopoverController>& popver() const { return _popver; }
    void setPopver(std::shared_ptr<UIPopoverController> popover);
    // Puts the controller in the popover (made when there is none); none empties it.
    void setPopoverViewController(const std::shared_ptr<UIViewController>& controller);

    CGFloat rightSpace() const { return _rightSpace; }
    void setRightSpace(CGFloat space) { _rightSpace = space; }
    CGFloat leftSpace() const { return _leftSpace; }
    void setLeftSpace(CGFloat space) { _leftSpace = space; }
    unsigned arrowdirection() const { return _arrowdirection; }
    void setArrowdirection(unsigned directions) { _arrowdirection = directions; }
    const std::weak_ptr<CDropDownButtonDelegate>& delegate() const { return _delegate; }
    void setDelegate(std::weak_ptr<CDropDownButtonDelegate> delegate) {
        _delegate = std::move(delegate);
    }
    const std::string& szTag() const { return _szTag; }
    void setSzTag(std::string tag) { _szTag = std::move(tag); }
    const std::shared_ptr<UIImageView>& arrowView() const { return m_arrow; }

private:
    class PopoverRelay;

    void setupWithVcl(const std::shared_ptr<UIViewController>& vcl);
    std::shared_ptr<UIPopoverController> makePopover(std::shared_ptr<UIViewController> content);

    CGFloat _rightSpace = 20;
    CGFloat _leftSpace = 10;
    std::shared_ptr<UIPopoverController> _popver;
    unsigned _arrowdirection = 0;
    std::weak_ptr<CDropDownButtonDelegate> _delegate;
    std::string _szTag;
    std::shared_ptr<UIImageView> m_arrow;
    // Answers the popover's questions for the button (the popover holds its delegate
    // weakly; the relay lives as long as the button).
    std::shared_ptr<PopoverRelay> m_relay;
};

enum class CDropdownTipButtonDelegateOp { Click };

class CDropdownTipButtonDelegate : public OptionalMethods<CDropdownTipButtonDelegateOp> {
public:
    // Required: sent when a touch ends inside the view.
    virtual void dropdownTipButtonClick(CDropdownTipButton& button) = 0;
};

class CDropdownTipButton : public UIView {
public:
    enum Alignment { Centered = 0, Left = 1, Right = 2 };
    static constexpr double kAnimationDuration = 0.3;

    // Type 0 has the title and the arrow; other types stay empty.
    explicit CDropdownTipButton(CGRect frame = CGRect{}, int type = 0);

    std::string className() const override { return "CDropdownTipButton"; }

    const std::shared_ptr<UILabel>& textLabel() const { return _textLabel; }
    const std::shared_ptr<UIImageView>& arrow() const { return _arrow; }
    const std::shared_ptr<UIImageView>& headImage() const { return _headImage; }
    int alignment() const { return _alignment; }
    void setAlignment(int alignment);
    void setText(const std::string& text, bool animate);
    void setImage(const std::shared_ptr<UIImage>& image, bool animate);
    void setArrowImage(const std::shared_ptr<UIImage>& image, bool animate);

    const std::weak_ptr<CDropdownTipButtonDelegate>& delegate() const { return _delegate; }
    void setDelegate(std::weak_ptr<CDropdownTipButtonDelegate> delegate) {
        _delegate = std::move(delegate);
    }

    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    void layoutForAlignment();
    void layoutCentered();
    // The title's width: its one-line width, at most what the arrow and head image leave.
    CGFloat titleWidth() const;
    CGFloat headWidth() const;

    std::shared_ptr<UILabel> _textLabel;
    std::shared_ptr<UIImageView> _arrow;
    std::shared_ptr<UIImageView> _headImage;
    int _alignment = Centered;
    std::weak_ptr<CDropdownTipButtonDelegate> _delegate;
};
