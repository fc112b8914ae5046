/*
 * Builds the dial row: a number label, a phone icon sized to the text height, and a clear button
 * over the content that places the call. The layout is measured once, from the number at
 * construction in a 14-point font. SetText later changes only the label's text. callBtnClicked
 * turns the attribute's number into a tel URL and loads it into a web view that is kept after the
 * first call.
 */
#include "CDialRT.h"

#include "NSStringExtend.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImageExtend.h"

CDialRT::CDialRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                 std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextUnitCtrl(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, kRowHeight),
                        std::move(attribute), std::move(ctrldelegate)) {
    const CGRect content = CreateTitleWithType(kTitleBeside);
    setContentFrame(content);
    const auto dial = att();
    const std::string number = dial ? dial->m_szPhoneNumber().value_or("") : "";
    const auto font = UIFont::systemFontOfSize(14);
    // An empty number is measured as "0", so the line still gets a text height and the icon a side
    // greater than zero.
    const CGSize text = NSStringExtend::stringSizeWithFont(number.empty() ? "0" : number, font);
    const CGFloat side = text.height;
    auto image = UIImage::imageNamed("ab_phone_selected");
    // A missing image stays null, and the image view is made empty.
    if (image) image = UIImageExtend::imageFromImageScaledToFitSize(image, CGSizeMake(side, side));
    m_icon = std::make_shared<UIImageView>(image);
    // The icon sits 10 points inside the content's right edge, and the label stops 10 points
    // before the icon.
    const CGFloat iconX = CGRectGetMaxX(content) - 10 - side;
    m_icon->setFrame(CGRectMake(iconX, (kRowHeight - side) / 2, side, side));
    addSubview(m_icon);
    m_number =
        std::make_shared<UILabel>(CGRectMake(content.origin.x, (kRowHeight - text.height) / 2,
                                             iconX - 10 - content.origin.x, text.height));
    m_number->setBackgroundColor(UIColor::clearColor());
    m_number->setTextColor(UIColorExtend::colorWithHex(kNumberColor));
    m_number->setFont(font);
    m_number->setText(number);
    addSubview(m_number);
    // The button covers the whole content rect and is added last, so it lies over the label and
    // icon and takes taps on either.
    m_callButton = std::make_shared<UIButton>(content);
    m_callButton->setBackgroundColor(UIColor::clearColor());
    m_callButton->addTarget(
        this,
        UIControlAction{"callBtnClicked:", [this](UIControl&, UIEvent*) { callBtnClicked(); }},
        UIControlEventTouchUpInside);
    addSubview(m_callButton);
}

std::shared_ptr<CDialRTAtt> CDialRT::att() const {
    return std::dynamic_pointer_cast<CDialRTAtt>(m_att());
}

void CDialRT::SetText(const std::optional<std::string>& text, int type) {
    CRichTextUnitCtrl::SetText(text, type);
    const auto dial = att();
    // Runs after the base SetText, so the label shows the stored number; the frame is not
    // remeasured.
    m_number->setText(dial ? dial->m_szPhoneNumber().value_or("") : "");
}

void CDialRT::callBtnClicked() {
    const auto dial = att();
    if (!dial) return;
    // One web view is made on the first call and reused on later calls.
    if (!m_web) m_web = std::make_shared<UIWebView>();
    m_web->loadRequest("tel://" + dial->m_szPhoneNumber().value_or(""));
}
