/*
 * Builds the batch toolbar from two identically styled custom buttons on a pattern-image
 * background. Each button's touch-up calls a member that forwards to the delegate, if one is still
 * alive. Layout is redone in layoutSubviews, so the pair stays centred when the bar's width
 * changes.
 */
#include "CInfoCollectToolBar.h"

#include "UIColor.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UILabel.h"
#include "UIScreen.h"

namespace {
// Both buttons together with the gap between them.
constexpr CGFloat kCollectToolBarPairWidth =
    CInfoCollectToolBar::kButtonStep + CInfoCollectToolBar::kButtonWidth;
}  // namespace

CInfoCollectToolBar::CInfoCollectToolBar(const std::string& cancelTitle,
                                         const std::string& confirmTitle)
    : UIView(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, kHeight)) {
    if (auto image = UIImage::imageNamed("infocollecttbr_bg.png"))
        setBackgroundColor(UIColor::colorWithPatternImage(image));
    _cancelBtn =
        makeButton(cancelTitle, "cancelBtnClecked:", &CInfoCollectToolBar::cancelBtnClecked);
    _confirmBtn =
        makeButton(confirmTitle, "confirmBtnClecked:", &CInfoCollectToolBar::confirmBtnClecked);
    // Lays the buttons out once here, so they have frames before the first layout pass.
    layoutSubviews();
}

std::shared_ptr<UIButton> CInfoCollectToolBar::makeButton(const std::string& title,
                                                          const char* actionName,
                                                          void (CInfoCollectToolBar::*action)()) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    if (auto image = UIImage::imageNamed("infocollecttbr_btn_normal.png")) {
        // Cap insets of half the image size leave only the centre to stretch, so the edges keep
        // their size at any button width.
        const CGFloat capW = image->size().width / 2;
        const CGFloat capH = image->size().height / 2;
        button->setBackgroundImage(
            image->resizableImageWithCapInsets(UIEdgeInsetsMake(capH, capW, capH, capW)),
            UIControlStateNormal);
    }
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(kTitleFontSize));
    button->setAccessibilityLabel(title);
    // The target pairs the selector-style name with a lambda that captures the raw this pointer
    // and calls the given member.
    button->addTarget(this,
                      {actionName, [this, action](UIControl&, UIEvent*) { (this->*action)(); }},
                      UIControlEventTouchUpInside);
    addSubview(button);
    return button;
}

void CInfoCollectToolBar::layoutSubviews() {
    UIView::layoutSubviews();
    // The pair is 240 wide (the 140 step plus the confirm button's 100). On a 320-point bar,
    // cancel spans x 40 to 140 and confirm spans 180 to 280.
    const CGFloat left = (bounds().size.width - kCollectToolBarPairWidth) / 2;
    _cancelBtn->setFrame(CGRectMake(left, kButtonTop, kButtonWidth, kButtonHeight));
    _confirmBtn->setFrame(CGRectMake(left + kButtonStep, kButtonTop, kButtonWidth, kButtonHeight));
}

void CInfoCollectToolBar::cancelBtnClecked() {
    // With no delegate set, or one already gone, the tap does nothing.
    if (auto delegate = m_delegate()) delegate->collectToolBarCancelBtnClecked();
}

void CInfoCollectToolBar::confirmBtnClecked() {
    if (auto delegate = m_delegate()) delegate->collectToolBarConfirmBtnClecked();
}
