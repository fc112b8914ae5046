/*
 * Implements the two controls declared in CDropDownButton.h. A CDropDownButton builds its
 * PopoverRelay before any setup, so every popover it makes or is given has the relay as delegate,
 * and the relay passes the popover's dismiss question and notice on to the button's own delegate.
 * A tap goes through btnClick: phones send the click to the delegate, while tablets ask whether to
 * delay and otherwise present the popover. CDropdownTipButton lays its head image, title and arrow
 * out in one row by alignment. A frame observer re-runs that layout, and changing the text, head
 * image or arrow re-lays the row, with or without animation.
 */
#include "CDropDownButton.h"

#include <algorithm>

#include "NSStringExtend.h"
#include "PropertyObserver.h"
#include "UIButtonExtend.h"
#include "UIDevice.h"
#include "UIFont.h"
#include "UIImageExtend.h"
#include "UITouch.h"

// The popover's delegate on the button's behalf.
class CDropDownButton::PopoverRelay : public UIPopoverControllerDelegate {
public:
    // The relay keeps a reference, not an owner; the button owns the relay through m_relay.
    explicit PopoverRelay(CDropDownButton& button) : m_button(button) {
        // Declaring both ops makes the popover ask this relay about dismissing and tell it when it
        // has dismissed.
        setResponds({UIPopoverControllerDelegateOp::ShouldDismiss,
                     UIPopoverControllerDelegateOp::DidDismiss});
    }
    bool popoverControllerShouldDismissPopover(UIPopoverController& popover) override {
        auto d = m_button._delegate.lock();
        // With no live delegate, or one that does not declare the op, dismissing is allowed, as in
        // the delegate's default.
        if (!d || !d->responds(CDropDownButtonDelegateOp::ShouldDismissPopover)) return true;
        return d->popoverControllerShouldDismissPopover(m_button, popover);
    }
    void popoverControllerDidDismissPopover(UIPopoverController& popover) override {
        // Forwards the dismissal to the button's delegate under its DidDismissPopover op, with the
        // button added as first argument.
        sendOptional(m_button._delegate, CDropDownButtonDelegateOp::DidDismissPopover,
                     [&](CDropDownButtonDelegate& d) {
                         d.popoverControllerDidDismissPopover(m_button, popover);
                     });
    }

private:
    CDropDownButton& m_button;
};

// The relay is made in the initializer list, before the body, so a popover created in setupWithVcl
// can already take it as delegate.
CDropDownButton::CDropDownButton(CGRect frame, std::shared_ptr<UIViewController> vcl)
    : UIButton(frame), m_relay(std::make_shared<PopoverRelay>(*this)) {
    setupWithVcl(vcl);
}

CDropDownButton::~CDropDownButton() = default;

void CDropDownButton::setupWithVcl(const std::shared_ptr<UIViewController>& vcl) {
    _rightSpace = 20;
    _leftSpace = 10;
    titleLabel()->setFont(UIFont::systemFontOfSize(16));
    setTitleColor(UIColor::blackColor(), UIControlStateNormal);
    UIButton::setBackgroundImage(
        UIImageExtend::resizeableCenterImage(UIImage::imageNamed("ddbtn_bg_normal.png")),
        UIControlStateNormal);

    auto arrowImage = UIImage::imageNamed("ddbtn_button_arrow.png");
    m_arrow = std::make_shared<UIImageView>(arrowImage);
    // A missing arrow picture gives a zero size. The arrow is clamped to the button's height: a
    // 100x30 frame with a 12x40 image gives a 12x30 arrow at x 83 (100-5-12), y 0.
    const CGSize image = arrowImage ? arrowImage->size() : CGSize{};
    const CGFloat h = frame().size.height;
    const CGSize side{std::min(h, image.width), std::min(h, image.height)};
    m_arrow->setFrame(CGRectMake(frame().size.width - 5 - side.width, (h - side.height) / 2,
                                 side.width, side.height));
    // The flexible left margin keeps the arrow at the right edge when the width changes; the
    // flexible top and bottom margins keep it centred vertically.
    m_arrow->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                                 UIViewAutoresizingFlexibleTopMargin |
                                 UIViewAutoresizingFlexibleBottomMargin);
    addSubview(m_arrow);

    // This calls UIControl's addTarget directly because this class's own override drops every
    // target; the lambda casts the sender back to reach btnClick.
    UIControl::addTarget(this,
                         UIControlAction{"btnClick:",
                                         [](UIControl& sender, UIEvent*) {
                                             static_cast<CDropDownButton&>(sender).btnClick();
                                         }},
                         UIControlEventTouchUpInside);
    // Only a given controller creates a popover here; without one, setPopver or
    // setPopoverViewController must supply it later.
    if (vcl) {
        _popver = makePopover(vcl);
        _arrowdirection = UIPopoverArrowDirectionUp;
    }
}

std::shared_ptr<UIPopoverController> CDropDownButton::makePopover(
    std::shared_ptr<UIViewController> content) {
    auto popover = std::make_shared<UIPopoverController>(std::move(content));
    popover->setDelegate(m_relay);
    return popover;
}

CGRect CDropDownButton::titleRectForContentRect(CGRect c) const {
    // The content rect's origin is ignored. A 120x40 content rect with spaces 10 and 20 gives (10,
    // 5, 90, 30), leaving the right space for the arrow.
    return CGRectMake(_leftSpace, 5, c.size.width - _leftSpace - _rightSpace, c.size.height - 10);
}

void CDropDownButton::addTarget(const void*, UIControlAction, unsigned) {}

void CDropDownButton::setTitle(const std::string& title) {
    // Every new title resets the normal colour to black, so a colour from setFontColor must be set
    // again after a title change.
    setTitleColor(UIColor::blackColor(), UIControlStateNormal);
    UIButton::setTitle(title, UIControlStateNormal);
}

void CDropDownButton::setBackgroundImage(std::shared_ptr<UIImage> image) {
    UIButton::setBackgroundImage(std::move(image), UIControlStateNormal);
}

void CDropDownButton::setFont(std::shared_ptr<UIFont> font) {
    titleLabel()->setFont(std::move(font));
}

std::shared_ptr<UIFont> CDropDownButton::font() const {
    return titleLabel()->font();
}

void CDropDownButton::setFontColor(std::shared_ptr<UIColor> color) {
    setTitleColor(std::move(color), UIControlStateNormal);
}

void CDropDownButton::btnClick() {
    // A device that cannot report its idiom is treated as a phone.
    const auto device = UIDevice::currentDevice();
    const bool tablet = device->respondsToUserInterfaceIdiom() &&
                        device->userInterfaceIdiom() != UIUserInterfaceIdiom::Phone;
    if (!tablet) {
        sendOptional(_delegate, CDropDownButtonDelegateOp::DropDownButtonClick,
                     [this](CDropDownButtonDelegate& d) { d.dropDownButtonClick(*this); });
        return;
    }
    // On a tablet, a delegate that declares ShouldDelayShowPopover and answers yes stops the
    // popover on this tap. The popover pointer passed to it may be null.
    auto d = _delegate.lock();
    if (d && d->responds(CDropDownButtonDelegateOp::ShouldDelayShowPopover) &&
        d->popoverControllerShouldDelayShowPopover(*this, _popver.get())) {
        return;
    }
    presentPopover();
}

void CDropDownButton::presentPopover() {
    // Without a popover, nothing happens and no WillShowPopover notice is sent.
    if (!_popver) return;
    // The local copy keeps this popover alive and in use even if the delegate swaps _popver during
    // WillShowPopover.
    auto popover = _popver;
    sendOptional(
        _delegate, CDropDownButtonDelegateOp::WillShowPopover,
        [&](CDropDownButtonDelegate& d) { d.popoverControllerWillShowPopover(*this, *popover); });
    // The popover points at the button's frame, given in its superview's coordinates.
    popover->presentPopoverFromRect(frame(), superview(), _arrowdirection, true);
}

void CDropDownButton::dismissPopover() {
    if (!_popver) return;
    auto popover = _popver;
    // The delegate hears DidDismissPopover from here directly, right after the animated dismissal
    // starts.
    popover->dismissPopoverAnimated(true);
    sendOptional(
        _delegate, CDropDownButtonDelegateOp::DidDismissPopover,
        [&](CDropDownButtonDelegate& d) { d.popoverControllerDidDismissPopover(*this, *popover); });
}

void CDropDownButton::reset() {
    // Clearing the title also resets its colour to black (see setTitle).
    setTitle("");
    sendOptional(_delegate, CDropDownButtonDelegateOp::DropDownButtonReset,
                 [this](CDropDownButtonDelegate& d) { d.dropDownButtonReset(*this); });
}

void CDropDownButton::setPopver(std::shared_ptr<UIPopoverController> popover) {
    _popver = std::move(popover);
    // A popover given from outside gets the relay as delegate, like the ones made here.
    if (_popver) _popver->setDelegate(m_relay);
}

void CDropDownButton::setPopoverViewController(
    const std::shared_ptr<UIViewController>& controller) {
    // A null controller empties an existing popover but keeps it; no popover is created.
    if (!controller) {
        if (_popver) _popver->setContentViewController(nullptr);
        return;
    }
    if (!_popver) {
        _popver = makePopover(controller);
        _arrowdirection = UIPopoverArrowDirectionUp;
    }
    _popver->setContentViewController(controller);
    // The content size is taken once from the view's current frame; later size changes are not
    // followed.
    _popver->setPopoverContentSize(controller->view()->frame().size);
    // Content that implements CDropDownButtonContent gets a weak handle to this button.
    // shared_from_this requires the button to be held by a shared_ptr.
    if (auto* content = dynamic_cast<CDropDownButtonContent*>(controller.get())) {
        content->setDropDownButton(std::static_pointer_cast<CDropDownButton>(shared_from_this()));
    }
}

// --- Tip button --------------------------------------------------------------------------

CDropdownTipButton::CDropdownTipButton(CGRect frame, int type) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    // Only type 0 builds the label and arrow; the layout methods return early without a label, so
    // other types stay empty.
    if (type == 0) {
        _arrow = std::make_shared<UIImageView>(UIImage::imageNamed("img_dropdowninstruct.png"));
        CGRect a = _arrow->frame();
        // The arrow keeps its picture's size, sits at the right edge and is centred vertically.
        // The label takes the width left of it, minus a 5-point gap.
        a.origin =
            CGPointMake(frame.size.width - a.size.width, (frame.size.height - a.size.height) / 2);
        _arrow->setFrame(a);
        addSubview(_arrow);
        _textLabel = std::make_shared<UILabel>(
            CGRectMake(0, 0, frame.size.width - 5 - a.size.width, frame.size.height));
        _textLabel->setTextColor(UIColor::whiteColor());
        _textLabel->setFont(UIFont::systemFontOfSize(17));
        _textLabel->setBackgroundColor(UIColor::clearColor());
        _textLabel->setTextAlignment(NSTextAlignment::Center);
        addSubview(_textLabel);
    }
    // A new frame re-applies the alignment, whoever sets it.
    PropertyObserver::observe(this, *this, "frame", [this](Object&, const std::string&) {
        // The guard covers the empty types, whose frame changes need no layout.
        if (_textLabel && _arrow) layoutForAlignment();
    });
}

CGFloat CDropdownTipButton::headWidth() const {
    // The head image's width counts with its 5-point gap, or 0 when there is none.
    return _headImage ? _headImage->frame().size.width + 5 : 0;
}

CGFloat CDropdownTipButton::titleWidth() const {
    if (!_textLabel) return 0;
    const CGFloat arrowWidth = _arrow ? _arrow->frame().size.width : 0;
    const CGFloat T =
        NSStringExtend::stringSizeWithFont(_textLabel->text(), _textLabel->font()).width;
    // With bounds 200, arrow 12 and head 30 (35 with gap), at most 148 (200-5-12-35) is left; a
    // 170-wide text is cut to 148.
    return std::min(bounds().size.width - 5 - arrowWidth - headWidth(), T);
}

void CDropdownTipButton::setAlignment(int alignment) {
    _alignment = alignment;
    layoutForAlignment();
}

// Left puts the head at x 0, the title 5 after it at the measured width, and the arrow 5 after the
// title. Right puts the arrow at the right edge and ends the title, kept at its current width, 5
// before it. Any other value changes nothing.
void CDropdownTipButton::layoutForAlignment() {
    if (!_textLabel) return;
    const CGFloat W = bounds().size.width;
    const CGFloat A = _arrow ? _arrow->frame().size.width : 0;
    const CGFloat G = titleWidth();
    CGRect title = _textLabel->frame();
    const auto placeArrow = [&](CGFloat x) {
        if (!_arrow) return;
        CGRect f = _arrow->frame();
        f.origin.x = x;
        _arrow->setFrame(f);
    };
    switch (_alignment) {
        case Centered:
            layoutCentered();
            break;
        case Left: {
            CGFloat titleX = 0;
            if (_headImage) {
                CGRect head = _headImage->frame();
                head.origin.x = 0;
                _headImage->setFrame(head);
                titleX = CGRectGetMaxX(head) + 5;
            }
            title.origin.x = titleX;
            title.size.width = G;
            _textLabel->setFrame(title);
            placeArrow(CGRectGetMaxX(title) + 5);
            break;
        }
        case Right: {
            placeArrow(W - A);
            // Without an arrow, the title ends 5 points from the right edge.
            const CGFloat arrowX = _arrow ? _arrow->frame().origin.x : W;
            title.origin.x = arrowX - 5 - title.size.width;
            _textLabel->setFrame(title);
            break;
        }
        default:
            break;
    }
}

void CDropdownTipButton::layoutCentered() {
    if (!_textLabel) return;
    const CGFloat A = _arrow ? _arrow->frame().size.width : 0;
    const CGFloat H = headWidth();
    const CGFloat G = titleWidth();
    // E is the margin on each side. Example: W 200, G 100, A 12, H 35 gives E 24 ((200-152)/2), so
    // the head is at 24, the title at 59 and the arrow at 164.
    const CGFloat E = (bounds().size.width - (G + 5 + A + H)) / 2;
    CGRect title = _textLabel->frame();
    title.origin.x = E + H;
    title.size.width = G;
    _textLabel->setFrame(title);
    if (_arrow) {
        CGRect a = _arrow->frame();
        a.origin.x = CGRectGetMaxX(title) + 5;
        _arrow->setFrame(a);
    }
    if (_headImage) {
        CGRect head = _headImage->frame();
        head.origin.x = E;
        _headImage->setFrame(head);
    }
}

void CDropdownTipButton::setText(const std::string& text, bool animate) {
    if (!_textLabel) return;
    // The text is captured by copy, so an animated change does not depend on the caller's string.
    const auto change = [this, text] {
        _textLabel->setText(text);
        layoutForAlignment();
    };
    if (animate) {
        UIView::animateWithDuration(kAnimationDuration, change);
    } else {
        change();
    }
}

void CDropdownTipButton::setImage(const std::shared_ptr<UIImage>& image, bool animate) {
    if (image) {
        if (!_headImage) {
            _headImage = std::make_shared<UIImageView>();
            // A new head view starts transparent and is faded in by the change below.
            _headImage->setAlpha(0);
            addSubview(_headImage);
        }
        _headImage->setImage(image);
        const CGFloat side = bounds().size.height;
        CGFloat w = 0, h = 0;
        // The picture is fitted into a square as tall as the view, then centred vertically.
        UIImageExtend::caleFitImageSize(image->size(), CGSizeMake(side, side), &w, &h);
        CGRect f = _headImage->frame();
        f.size = CGSizeMake(w, h);
        f.origin.y = (bounds().size.height - h) / 2;
        _headImage->setFrame(f);
    } else if (_headImage) {
        // A null image removes the head view at once; the layout below closes the gap.
        _headImage->removeFromSuperview();
        _headImage.reset();
    }
    const auto change = [this] {
        layoutCentered();
        if (_headImage) _headImage->setAlpha(1);
    };
    if (animate) {
        UIView::animateWithDuration(kAnimationDuration, change);
    } else {
        change();
    }
}

void CDropdownTipButton::setArrowImage(const std::shared_ptr<UIImage>& image, bool animate) {
    // The same image pointer does nothing.
    if (_arrow && _arrow->image() == image) return;
    auto next = std::make_shared<UIImageView>(image);
    std::shared_ptr<UIImageView> old = _arrow;
    // A new arrow takes the old arrow's centre when the old one showed a picture; otherwise it
    // goes to the right edge, centred vertically.
    if (old && old->image()) {
        next->setCenter(old->center());
    } else {
        CGRect f = next->frame();
        f.origin = CGPointMake(bounds().size.width - f.size.width,
                               (bounds().size.height - f.size.height) / 2);
        next->setFrame(f);
    }
    if (old) {
        // The new arrow goes below the old one, so the old one covers it while they cross-fade.
        insertSubviewBelow(next, old.get());
    } else {
        addSubview(next);
    }
    if (!animate) {
        if (old) old->removeFromSuperview();
        _arrow = next;
        layoutForAlignment();
        return;
    }
    // Touches stay off during the fade; the completion turns them back on.
    setUserInteractionEnabled(false);
    _arrow = next;
    next->setAlpha(0);
    // The fade ends after the button may have gone (a title bar replaced meanwhile).
    auto weak = weak_from_this();
    UIView::animateWithDuration(
        kAnimationDuration,
        [this, next, old] {
            layoutForAlignment();
            next->setAlpha(1);
            if (old) old->setAlpha(0);
        },
        [weak, old](bool) {
            // If the view is already gone, only the old arrow is removed.
            if (auto self = std::static_pointer_cast<UIView>(weak.lock()))
                self->setUserInteractionEnabled(true);
            if (old) old->removeFromSuperview();
        });
}

void CDropdownTipButton::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    // The base class handles the touch first. Only the first touch counts, and it must end inside
    // the bounds.
    UIView::touchesEnded(touches, event);
    if (touches.empty()) return;
    if (!pointInside(touches.front()->locationInView(this), event)) return;
    // The click is required of the delegate, so it is called without a responds check.
    if (auto d = _delegate.lock()) d->dropdownTipButtonClick(*this);
}
