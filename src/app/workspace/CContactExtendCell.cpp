/*
 * Builds the action row that holds three image-over-title buttons, each a third of the row wide.
 * The constructor only sets the selection style and marks which button-layout hooks the cell
 * answers. The buttons come later from createButtons, and each tap is sent by its op to the weakly
 * held delegate. The buttons are laid out when the cell joins a superview and again on every
 * layoutSubviews, and the hooks place each button's image box and title.
 */
#include "CContactExtendCell.h"

#include <algorithm>

#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UILabel.h"

CContactExtendCell::CContactExtendCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {
    // The row shows buttons, so tapping the row itself draws no highlight.
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    // Marks which CCustomButtonExDelegate hooks this cell answers; the three overrides at the end
    // supply the image rect, the title rect and the font.
    CCustomButtonExDelegate::setResponds({CCustomButtonExDelegateOp::ImageContentRect,
                                          CCustomButtonExDelegateOp::TitleContentRect,
                                          CCustomButtonExDelegateOp::TitleFont});
}

void CContactExtendCell::createButtons() {
    // A second call keeps the existing buttons instead of adding three more subviews.
    if (m_callButton) return;
    m_callButton = makeButton("打电话", "ab_call", "ab_call_selected",
                              CContactExtendCellDelegateOp::CallBtnClicked);
    m_smsButton = makeButton("发短信", "ab_sendmsg", "ab_sendmsg_selected",
                             CContactExtendCellDelegateOp::SmsBtnClicked);
    m_detailButton = makeButton("详细信息", "ab_detail", "ab_detail_selected",
                                CContactExtendCellDelegateOp::DetailBtnClicked);
}

std::shared_ptr<CCustomButtonEx> CContactExtendCell::makeButton(const std::string& title,
                                                                const std::string& image,
                                                                const std::string& imageHighlighted,
                                                                CContactExtendCellDelegateOp op) {
    // The cell becomes each button's delegate through a weak pointer, so a button does not keep
    // its cell alive. This is why createButtons needs the cell to be owned by a shared pointer
    // already.
    auto button = CCustomButtonEx::customBtnWithType(
        7, std::weak_ptr<CCustomButtonExDelegate>(
               std::dynamic_pointer_cast<CContactExtendCell>(shared_from_this())));
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColorExtend::colorWithHex(0x5D6B7E), UIControlStateNormal);
    button->setTitleColor(UIColorExtend::colorWithHex(0x0C9BDD), UIControlStateHighlighted);
    button->setImage(UIImage::imageNamed(image), UIControlStateNormal);
    button->setImage(UIImage::imageNamed(imageHighlighted), UIControlStateHighlighted);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    // The title doubles as the action's name. The captured op lets one handler body serve all
    // three buttons.
    button->addTarget(this,
                      {title,
                       [this, op](UIControl&, UIEvent*) {
                           auto d = m_delegate.lock();
                           // Nothing happens if the delegate is gone or does not answer this
                           // particular op.
                           if (!d || !d->responds(op)) return;
                           switch (op) {
                               case CContactExtendCellDelegateOp::CallBtnClicked:
                                   d->contextExtendCellCallBtnClicked(*this);
                                   break;
                               case CContactExtendCellDelegateOp::SmsBtnClicked:
                                   d->contextExtendSmsCallBtnClicked(*this);
                                   break;
                               case CContactExtendCellDelegateOp::DetailBtnClicked:
                                   d->contextExtendDetalCallBtnClicked(*this);
                                   break;
                           }
                       }},
                      UIControlEventTouchUpInside);
    contentView()->addSubview(button);
    return button;
}

void CContactExtendCell::didMoveToSuperview() {
    UITableViewCell::didMoveToSuperview();
    // Laying out on attach gives the buttons frames before the first layoutSubviews. When the cell
    // is removed, the superview is null and layout is skipped.
    if (superview()) layoutButtons();
}

void CContactExtendCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    layoutButtons();
}

void CContactExtendCell::layoutButtons() {
    // Example: a row 375 wide gives thirds of 125, so the buttons sit at x 0, 125 and 250, each 50
    // high. A missing button is skipped without advancing x, and before createButtons this loop
    // does nothing.
    const double third = bounds().size.width / 3;
    double x = 0;
    for (const auto& button : {m_callButton, m_smsButton, m_detailButton}) {
        if (!button) continue;
        button->setFrame(CGRectMake(x, 0, third, kButtonHeight));
        x += third;
    }
}

CGRect CContactExtendCell::customButtonExImageContentRect(CCustomButtonEx& button,
                                                          CGRect /*contentRect*/) {
    // Every image is fitted by the size of the phone image, keeping its proportions.
    auto reference = UIImage::imageNamed("ab_phone_normal");
    CGSize size = reference ? reference->size() : CGSizeMake(kImageBox, kImageBox);
    // Falls back to a 26-point square when the reference image is missing or has no size, which
    // keeps the divisions below from dividing by zero.
    if (size.width <= 0 || size.height <= 0) size = CGSizeMake(kImageBox, kImageBox);
    // Example: a 40 by 20 image gives a scale of min(0.65, 1.3) = 0.65 and a 26 by 13 image. In a
    // button 125 wide, the image sits at x 49.5, y 2 + 6.5 = 8.5.
    const double scale = std::min(kImageBox / size.width, kImageBox / size.height);
    const double w = size.width * scale;
    const double h = size.height * scale;
    const double width = button.bounds().size.width;
    return CGRectMake((width - w) / 2, 2 + (kImageBox - h) / 2, w, h);
}

CGRect CContactExtendCell::customButtonExTitleContentRect(CCustomButtonEx& button,
                                                          CGRect /*contentRect*/) {
    const double width = button.bounds().size.width;
    const double lineHeight = UIFont::systemFontOfSize(13)->lineHeight();
    // The width leaves 5 points on each side and is clamped at 0 for buttons narrower than 10.
    // Example: a button 125 wide gives a title at x 5, width 115, top 30, one 13-point line high.
    const double titleWidth = std::max(0.0, width - 10);
    return CGRectMake((width - titleWidth) / 2, kTitleTop, titleWidth, lineHeight);
}

std::shared_ptr<UIFont> CContactExtendCell::titleFontInCustomButtonEx(CCustomButtonEx&) {
    // Matches the 12-point font that makeButton sets on each button's title label.
    return UIFont::systemFontOfSize(12);
}
