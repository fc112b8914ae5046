/*
 * Lays out the barcode control. The constructor builds a caption, a field showing the attribute's
 * text and a scan button. The control is also the button's delegate and supplies the button's
 * layout. The button asks the page for a reader, and the reader reports back through
 * imagePickerControllerDidFinishPickingMedia. SetText keeps the field in step with the attribute.
 */
#include "CBarCodeRT.h"

#include <algorithm>

#include "NSStringExtend.h"
#include "UIColorExtend.h"
#include "UIImageExtend.h"

// The height is fixed at kRowHeight whatever the frame asked. The field is the content width less
// kButtonWidth and takes no touches, so only a scan or SetText fills it.
CBarCodeRT::CBarCodeRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                       std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextUnitCtrl(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, kRowHeight),
                        std::move(attribute), std::move(ctrldelegate)) {
    // Declares the three delegate callbacks the scan button may ask of this control for its
    // layout.
    CCustomButtonExDelegate::setResponds({CCustomButtonExDelegateOp::ImageContentRect,
                                          CCustomButtonExDelegateOp::TitleContentRect,
                                          CCustomButtonExDelegateOp::TitleFont});
    const CGRect content = CreateTitleWithType(kTitleBeside);
    setContentFrame(content);
    m_field = std::make_shared<UITextField>(CGRectMake(content.origin.x, content.origin.y,
                                                       content.size.width - kButtonWidth,
                                                       content.size.height));
    m_field->setBorderStyle(UITextBorderStyle::None);
    m_field->setFont(UIFont::systemFontOfSize(14));
    m_field->setPlaceholder(kPlaceholder);
    m_field->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    m_field->setText(m_att()->m_szText().value_or(""));
    m_field->setUserInteractionEnabled(false);
    addSubview(m_field);

    m_scanButton = CCustomButtonEx::customBtnWithType(7);
    // The button spans the full control height, and its left edge starts 40 points before the
    // content's right edge.
    m_scanButton->setFrame(
        CGRectMake(CGRectGetMaxX(content) - 40, 0, kButtonWidth, bounds().size.height));
    m_scanButton->setTitle(kScanTitle, UIControlStateNormal);
    m_scanButton->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    m_scanButton->setTitleColor(UIColorExtend::colorWithHex(kScanTitleColor), UIControlStateNormal);
    m_scanButton->setTitleColor(UIColorExtend::colorWithHex(kScanTitleHighlightedColor),
                                UIControlStateHighlighted);
    m_scanButton->setImage(UIImage::imageNamed("rtctrl_barcode"), UIControlStateNormal);
    m_scanButton->addTarget(this, UIControlAction{"scan", [this](UIControl&, UIEvent*) { scan(); }},
                            UIControlEventTouchUpInside);
    addSubview(m_scanButton);
}

void CBarCodeRT::didCreate() {
    CRichTextUnitCtrl::didCreate();
    // The delegate is the control's shared pointer from sharedCtrl(), so it is set here, after
    // creation. The layout is then redone with this control's rects.
    m_scanButton->setDelegate(
        std::weak_ptr<CCustomButtonExDelegate>(std::static_pointer_cast<CBarCodeRT>(sharedCtrl())));
    m_scanButton->setNeedsLayout();
}

void CBarCodeRT::SetText(const std::optional<std::string>& text, int type) {
    CRichTextUnitCtrl::SetText(text, type);
    // Shows the attribute's stored text after the base class has applied the new value, and an
    // unset value shows as an empty field.
    m_field->setText(m_att()->m_szText().value_or(""));
}

void CBarCodeRT::scan() {
    // If the page is gone, the tap does nothing.
    if (const auto page = m_ctrldelegate().lock()) page->BarCodeRTBarCodeClick(*this);
}

void CBarCodeRT::imagePickerControllerDidFinishPickingMedia(ZBarReaderViewController& reader,
                                                            const std::vector<ZBarSymbol>& symbols,
                                                            CGImageRef /*image*/) {
    // The reader is dismissed even when no symbols came. The event fires once the reader is gone,
    // and only if this control still exists.
    const std::weak_ptr<CRichTextCtrl> weak = sharedCtrl();
    reader.dismissViewControllerAnimated(true, [weak] {
        if (const auto self = weak.lock()) self->TriggerSpecila1Event();
    });
    if (symbols.empty()) return;
    // Only the first symbol is used, and the field and the attribute get the same text.
    const std::string data = symbols.front().data;
    m_field->setText(data);
    m_att()->setM_szText(data);
}

CGRect CBarCodeRT::customButtonExImageContentRect(CCustomButtonEx& button, CGRect contentRect) {
    const CGFloat w = contentRect.size.width;
    const CGFloat h = contentRect.size.height;
    // For a 50 × 40 area, s = 3·40/5 − 4 = 20, so a square image fills 20 × 20 at x = (50 − 20)/2
    // = 15, y = 3. Any other image is fitted into that square and centred in it.
    const CGFloat s = 3 * h / 5 - 4;
    const auto image = button.imageForState(UIControlStateNormal);
    CGSize size = CGSizeMake(s, s);
    if (image) size = UIImageExtend::caleFitImageSize(image->size(), CGSizeMake(s, s));
    return CGRectMake((w - s) / 2 + (s - size.width) / 2, (s - size.height) / 2 + 3, size.width,
                      size.height);
}

CGRect CBarCodeRT::customButtonExTitleContentRect(CCustomButtonEx& button, CGRect contentRect) {
    const CGFloat w = contentRect.size.width;
    const CGFloat h = contentRect.size.height;
    const CGSize text = NSStringExtend::stringSizeWithFont(
        button.titleForState(UIControlStateNormal), UIFont::systemFontOfSize(12));
    // The title starts at y = 3h/5 − 1, which is 23 for h = 40, and is at most w − 10 wide. A
    // 36-point title in a 50-wide area sits at x = 7.
    const CGFloat width = std::min(text.width, w - 10);
    return CGRectMake((w - width) / 2, 3 * h / 5 - 1, width, text.height);
}

std::shared_ptr<UIFont> CBarCodeRT::titleFontInCustomButtonEx(CCustomButtonEx& /*button*/) {
    return UIFont::systemFontOfSize(12);
}
