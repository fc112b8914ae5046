/*
 * An action sheet: a dimmed layer over the topmost presented screen with a panel of choice buttons
 * in a scroll view and an optional red cancel button, slid up from the bottom. show builds the
 * buttons and the layout each time; close slides the panel away and removes the sheet. A choice,
 * the cancel button or a tap outside the panel tells the delegate, then closes.
 * CActionSheetViewBlock is its own delegate and hands the chosen index to a block.
 */
#include "CActionSheetView.h"

#include <algorithm>

#include "CFileHelper.h"
#include "CViewBaseViewController.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIViewExtend.h"

namespace {

constexpr CGFloat kImageSide = 40;
constexpr CGFloat kPadding = 4;

std::shared_ptr<UIColor> borderGrey() {
    return UIColorExtend::colorWithR(190, 190, 190, 1);
}

std::shared_ptr<UIColor> cancelRed() {
    return UIColorExtend::colorWithR(255, 96, 96, 1);
}

}  // namespace

// --- CActionSheetViewButton ---------------------------------------------------------------

CActionSheetViewButton::CActionSheetViewButton(CGRect frame) : UIControl(frame) {
    // The button has a 1-point grey border with corner radius 5; touchDown and touchUp swap that
    // border for a grey pressed layer.
    setClipsToBounds(true);
    setBackgroundColor(UIColor::whiteColor());
    layer()->setBorderWidth(1);
    layer()->setCornerRadius(5);
    layer()->setBorderColor(borderGrey()->cgColor());
    addTarget(this, UIControlAction{"touchDown:", [this](UIControl&, UIEvent*) { touchDown(); }},
              UIControlEventTouchDown);
    // Up inside, up outside and cancel all end the press, so the pressed look does not stay after
    // the finger leaves.
    addTarget(
        this, UIControlAction{"touchUp:", [this](UIControl&, UIEvent*) { touchUp(); }},
        UIControlEventTouchUpInside | UIControlEventTouchUpOutside | UIControlEventTouchCancel);
    const CGRect b = bounds();
    _containView = std::make_shared<UIView>(b);
    _containView->setBackgroundColor(UIColor::clearColor());
    // The content view lets touches through to the control beneath it.
    _containView->setUserInteractionEnabled(false);
    addSubview(_containView);
    // The pressed layer is not added here; touchDown inserts it below the content view so the
    // label and images stay on top.
    _selectedView = std::make_shared<UIView>(b);
    _selectedView->setBackgroundColor(UIColor::grayColor());
    _selectedView->layer()->setCornerRadius(5);
    _textLabel = std::make_shared<UILabel>(
        CGRectMake(kPadding, 0, b.size.width - 2 * kPadding, b.size.height));
    _textLabel->setTextColor(UIColor::blackColor());
    _textLabel->setTextAlignment(NSTextAlignment::Center);
    _textLabel->setFont(UIFont::systemFontOfSize(16));
    _containView->addSubview(_textLabel);
}

void CActionSheetViewButton::touchDown() {
    layer()->setBorderWidth(0);
    insertSubviewBelow(_selectedView, _containView.get());
}

void CActionSheetViewButton::touchUp() {
    layer()->setBorderWidth(1);
    _selectedView->removeFromSuperview();
}

void CActionSheetViewButton::setType(unsigned type) {
    _type = type;
    // 0 is the plain choice look and 1 the red cancel look; any other value is stored with the
    // look left as it was.
    if (type == 0) {
        _textLabel->setTextColor(UIColor::blackColor());
        setBackgroundColor(UIColor::whiteColor());
        layer()->setBorderColor(borderGrey()->cgColor());
    } else if (type == 1) {
        _textLabel->setTextColor(UIColor::whiteColor());
        setBackgroundColor(cancelRed());
        layer()->setBorderColor(cancelRed()->cgColor());
    }
}

void CActionSheetViewButton::setText(std::string text) {
    _text = std::move(text);
    _textLabel->setText(_text);
}

void CActionSheetViewButton::setLeftImage(std::shared_ptr<UIImage> image) {
    _leftImage = std::move(image);
    // The image view is made once at (4, 4) with side 40; later calls only change its image.
    if (!_leftImageView) {
        _leftImageView =
            std::make_shared<UIImageView>(CGRectMake(kPadding, kPadding, kImageSide, kImageSide));
        _containView->addSubview(_leftImageView);
    }
    _leftImageView->setImage(_leftImage);
    // The label moves beside the image with its width kept; a right image then fits it.
    UIViewExtend::setLeft(_textLabel.get(), UIViewExtend::right(_leftImageView.get()) + kPadding);
}

void CActionSheetViewButton::setRightImage(std::shared_ptr<UIImage> image) {
    _rightImage = std::move(image);
    const CGFloat width = bounds().size.width;
    if (!_rightImageView) {
        _rightImageView = std::make_shared<UIImageView>(
            CGRectMake(width - kImageSide - kPadding, kPadding, kImageSide, kImageSide));
        _containView->addSubview(_rightImageView);
    }
    _rightImageView->setImage(_rightImage);
    // With a 300-point button and a left image: left = 40 + 4 = 44, so the label width is 300 − 4
    // − 44 − 44 − 4 = 204, running from 48 to 252, just before the right image at 256.
    const CGFloat left = _leftImageView ? UIViewExtend::width(_leftImageView.get()) + kPadding : 0;
    UIViewExtend::setWidth(_textLabel.get(),
                           width - kPadding - left -
                               (UIViewExtend::width(_rightImageView.get()) + kPadding) - kPadding);
}

// --- CActionSheetView ---------------------------------------------------------------------

CActionSheetView::CActionSheetView(std::string title,
                                   std::weak_ptr<CActionSheetViewDelegate> delegate,
                                   std::string cancelButtonTitle,
                                   std::vector<std::string> otherButtonTitles)
    : UIView(CGRectZero),
      _title(std::move(title)),
      _cancelButtonTitle(std::move(cancelButtonTitle)),
      _otherButtonTitles(std::move(otherButtonTitles)),
      _delegate(std::move(delegate)) {
    // The sheet itself is the 60% black dimming layer; the panel is its subview.
    setBackgroundColor(UIColorExtend::colorWithR(0, 0, 0, 0.6));
    _containView = std::make_shared<UIView>(CGRectZero);
    _containView->setBackgroundColor(UIColorExtend::colorWithR(227, 227, 227, 1));
    _containView->setAlpha(1);
    addSubview(_containView);
    _scrollView = std::make_shared<UIScrollView>(CGRectZero);
    _scrollView->setScrollEnabled(false);
    _containView->addSubview(_scrollView);
    _tap = std::make_shared<UITapGestureRecognizer>(
        this, [this](UIGestureRecognizer& recognizer) { tapGestureRecognizer(recognizer); });
    // The gesture delegate itself is set in show, since shared_from_this cannot be used inside a
    // constructor.
    OptionalMethods<UIGestureRecognizerDelegateOp>::setResponds(
        {UIGestureRecognizerDelegateOp::ShouldReceiveTouch});
    addGestureRecognizer(_tap);
}

CActionSheetView::~CActionSheetView() {
    // Removes the targets set in show, whose actions capture this.
    if (_cancelBtn) _cancelBtn->removeTarget(this, "", UIControlEventAllEvents);
    for (const auto& b : _otherBtns) b->removeTarget(this, "", UIControlEventAllEvents);
}

std::shared_ptr<CActionSheetView> CActionSheetView::actionSheetViewWithTitle(
    std::string title, std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles,
    std::function<void(unsigned)> block) {
    // Built through create, so the sheet is already its own delegate when shown.
    auto sheet = CActionSheetViewBlock::create(std::move(title), std::move(cancelButtonTitle),
                                               std::move(otherButtonTitles));
    sheet->setClickOtherButton(std::move(block));
    sheet->show();
    return sheet;
}

void CActionSheetView::show() {
    // Above the topmost presented screen, where the person sees and taps it.
    const auto root = CViewBaseViewController::getTopmostPresentedViewController();
    const auto me = std::static_pointer_cast<CActionSheetView>(shared_from_this());
    // With no presented screen nothing is shown and the sheet stays unattached.
    if (!root) return;
    // The screen is held until the close animation finishes.
    _rootVcl = root;
    _tap->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(me));
    const auto& host = root->view();
    const CGRect rb = host->bounds();
    const CGFloat rw = rb.size.width;
    const CGFloat rh = rb.size.height;
    setFrame(rb);
    host->addSubview(me);

    // Each show builds the buttons anew.
    if (_cancelBtn) _cancelBtn->removeFromSuperview();
    _cancelBtn.reset();
    for (const auto& b : _otherBtns) b->removeFromSuperview();
    _otherBtns.clear();

    if (!_cancelButtonTitle.empty()) {
        // The cancel button spans the width less 10 on each side; its vertical place is set later
        // from the panel height.
        _cancelBtn =
            std::make_shared<CActionSheetViewButton>(CGRectMake(10, 0, rw - 20, kButtonHeight));
        _cancelBtn->setType(1);
        _cancelBtn->setText(_cancelButtonTitle);
        _cancelBtn->addTarget(
            this,
            UIControlAction{"cancelBtnClick:",
                            [this](UIControl& sender, UIEvent*) {
                                cancelBtnClick(static_cast<CActionSheetViewButton&>(sender));
                            }},
            UIControlEventTouchUpInside);
        _containView->addSubview(_cancelBtn);
    }
    CGFloat scrollHeight = 0;
    for (size_t i = 0; i < _otherButtonTitles.size(); ++i) {
        auto button = std::make_shared<CActionSheetViewButton>(
            CGRectMake(0, kButtonPitch * static_cast<CGFloat>(i), rw - 20, kButtonHeight));
        button->setType(0);
        button->setText(_otherButtonTitles[i]);
        button->setTag(kFirstChoiceTag + static_cast<long>(i));
        button->addTarget(
            this,
            UIControlAction{"otherBtnClick:",
                            [this](UIControl& sender, UIEvent*) {
                                otherBtnClick(static_cast<CActionSheetViewButton&>(sender));
                            }},
            UIControlEventTouchUpInside);
        _scrollView->addSubview(button);
        _otherBtns.push_back(button);
        // After the loop this is the bottom of the last button, or 0 with no choices.
        scrollHeight = UIViewExtend::bottom(button.get());
    }
    _scrollView->setFrame(CGRectMake(10, 0, rw - 20, scrollHeight));
    // A content width of 0 keeps any scrolling vertical.
    _scrollView->setContentSize(CGSizeMake(0, scrollHeight));

    const bool choices = !_otherBtns.empty();
    // Height: 10 above and below, plus the scroll view, plus the cancel button with a 20-point gap
    // when both exist; only a cancel button gives 20 + kButtonHeight.
    CGFloat height = 20;
    if (choices) height = scrollHeight + 20;
    if (_cancelBtn) height += (choices ? 20 : 0) + kButtonHeight;
    const CGFloat statusBar = DeviceInfo::isIOS7OrNewer() ? 20 : 0;
    const CGFloat maximum = rh - statusBar - 10;
    _scrollView->setScrollEnabled(false);
    // On a 480-point screen with a status bar the maximum is 480 − 20 − 10 = 450; a computed
    // height of 530 shrinks the scroll view by 80, enables its scrolling and caps the panel at
    // 450.
    if (height > maximum) {
        _scrollView->setScrollEnabled(true);
        UIViewExtend::setHeight(_scrollView.get(),
                                UIViewExtend::height(_scrollView.get()) - (height - maximum));
        height = maximum;
    }
    // The panel is pinned to the bottom of the sheet, then the buttons are placed upward from its
    // bottom edge.
    _containView->setFrame(CGRectMake(0, rh - height, rw, height));
    if (_cancelBtn) {
        UIViewExtend::setBottom(_cancelBtn.get(), height - 10);
        UIViewExtend::setBottom(_scrollView.get(), UIViewExtend::top(_cancelBtn.get()) - 20);
    } else {
        UIViewExtend::setBottom(_scrollView.get(), height - 10);
    }

    setAlpha(0);
    // The panel starts just below the sheet's bottom edge with the sheet transparent, and touches
    // stay off until the slide ends.
    UIViewExtend::setTop(_containView.get(), UIViewExtend::height(this));
    setUserInteractionEnabled(false);
    auto panel = _containView;
    const CGFloat sheetHeight = UIViewExtend::height(this);
    std::weak_ptr<CActionSheetView> weak = me;
    UIView::animateWithDuration(
        kSlideDuration,
        [me, panel, sheetHeight] {
            UIViewExtend::setBottom(panel.get(), sheetHeight);
            me->setAlpha(1);
        },
        [weak](bool) {
            // The completion holds only a weak reference; the animation block is what keeps the
            // sheet alive during the slide.
            if (auto sheet = weak.lock()) sheet->setUserInteractionEnabled(true);
        });
}

void CActionSheetView::close() {
    // Touches go off at once, so a second tap cannot close the sheet again during the slide.
    setUserInteractionEnabled(false);
    const auto me = std::static_pointer_cast<CActionSheetView>(shared_from_this());
    auto panel = _containView;
    const CGFloat sheetHeight = UIViewExtend::height(this);
    UIView::animateWithDuration(
        kSlideDuration,
        [me, panel, sheetHeight] {
            UIViewExtend::setTop(panel.get(), sheetHeight);
            me->setAlpha(0);
        },
        [me](bool) {
            // The completion holds the sheet until it has released the screen and left its host.
            me->_rootVcl.reset();
            me->removeFromSuperview();
        });
}

void CActionSheetView::otherBtnClick(CActionSheetViewButton& button) {
    // keep holds the sheet alive through the delegate call, even if the delegate drops its own
    // reference.
    const auto keep = shared_from_this();
    // The third choice has tag kFirstChoiceTag + 2, giving index 2.
    const auto index = static_cast<unsigned>(button.tag() - kFirstChoiceTag);
    sendOptional(
        _delegate, CActionSheetViewDelegateOp::ClickItem,
        [&](CActionSheetViewDelegate& d) { d.actionSheetViewClickItemAtIndex(*this, index); });
    button.setSelected(true);
    close();
}

void CActionSheetView::cancelBtnClick(CActionSheetViewButton& /*button*/) {
    const auto keep = shared_from_this();
    sendOptional(
        _delegate, CActionSheetViewDelegateOp::ClickedCancel,
        [&](CActionSheetViewDelegate& d) { d.clickedCancelButtonOfActionSheetView(*this); });
    close();
}

void CActionSheetView::tapGestureRecognizer(UIGestureRecognizer& /*recognizer*/) {
    const auto keep = shared_from_this();
    sendOptional(_delegate, CActionSheetViewDelegateOp::WillDismiss,
                 [&](CActionSheetViewDelegate& d) { d.willDismissActionSheetView(*this); });
    close();
}

bool CActionSheetView::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& /*recognizer*/,
                                                           UITouch& touch) {
    // Touches inside the panel go to the buttons; only a tap on the dimmed area outside it
    // dismisses.
    return !CGRectContainsPoint(_containView->frame(), touch.locationInView(this));
}

// --- CActionSheetViewBlock ----------------------------------------------------------------

CActionSheetViewBlock::CActionSheetViewBlock(std::string title, std::string cancelButtonTitle,
                                             std::vector<std::string> otherButtonTitles)
    : CActionSheetView(std::move(title), {}, std::move(cancelButtonTitle),
                       std::move(otherButtonTitles)) {
    // Only the choice operation is declared as answered.
    CActionSheetViewDelegate::setResponds({CActionSheetViewDelegateOp::ClickItem});
}

std::shared_ptr<CActionSheetViewBlock> CActionSheetViewBlock::create(
    std::string title, std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles) {
    auto sheet = std::make_shared<CActionSheetViewBlock>(
        std::move(title), std::move(cancelButtonTitle), std::move(otherButtonTitles));
    // The delegate is set after construction, once the shared pointer exists.
    sheet->setDelegate(std::static_pointer_cast<CActionSheetViewDelegate>(sheet));
    return sheet;
}

void CActionSheetViewBlock::actionSheetViewClickItemAtIndex(CActionSheetView& /*sheet*/,
                                                            unsigned index) {
    // With an empty block a choice does nothing beyond closing the sheet.
    if (_clickOtherButton) _clickOtherButton(index);
}
