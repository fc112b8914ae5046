/*
 * Builds the text-message control's views from its attribute and keeps the two in step. The
 * constructor lays out a recipient row and a three-line message area under the title, then sizes
 * the control to fit. didCreate needs the control's shared pointer, so it wires the number field's
 * delegate and edit events afterwards. Edits and SetText write the number into the attribute, and
 * SMSRTAtt shows a message the attribute sends back. Every number edit ends in TriggerChangeEvent.
 */
#include "CSMSRT.h"

#include "NSStringExtend.h"
#include "UIColor.h"
#include "UIFont.h"

CSMSRT::CSMSRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
               std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextUnitCtrl(frame, std::move(attribute), std::move(ctrldelegate)) {
    // The title goes above, so content is the area under it; y0 is its top and every row is placed
    // from it.
    const CGRect content = CreateTitleWithType(kTitleAbove);
    setContentFrame(content);
    const CGFloat y0 = content.origin.y;
    const CGFloat width = content.size.width;
    auto att = smsAttribute();

    const CGSize titleSize = NSStringExtend::stringSizeWithSystemFontSize(kPhoneTitle, 14);
    // The label is exactly as wide as kPhoneTitle in 14-point text; the number field starts one
    // kMargin after it and takes the rest of the width.
    m_titleLabel = std::make_shared<UILabel>(CGRectMake(kMargin, y0, titleSize.width, kRowHeight));
    m_titleLabel->setFont(UIFont::systemFontOfSize(14));
    m_titleLabel->setTextAlignment(NSTextAlignment::Left);
    m_titleLabel->setBackgroundColor(UIColor::clearColor());
    m_titleLabel->setText(kPhoneTitle);
    addSubview(m_titleLabel);

    m_numberField = std::make_shared<UITextField>(CGRectMake(
        kMargin + titleSize.width + kMargin, y0, width - titleSize.width - kMargin, kRowHeight));
    m_numberField->setBorderStyle(UITextBorderStyle::RoundedRect);
    m_numberField->setFont(UIFont::systemFontOfSize(16));
    m_numberField->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    m_numberField->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    m_numberField->setReturnKeyType(UIReturnKeyDone);
    m_numberField->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    // A missing attribute or number shows as an empty field.
    m_numberField->setText(att ? att->m_szPhoneNumber().value_or("") : "");
    m_numberField->setEnabled(false);
    addSubview(m_numberField);

    // Measures three lines of 14-point text within the content width, so the message area is three
    // lines tall whatever the font metrics.
    const CGFloat lines = NSStringExtend::wrapStringSizeWithSystemFontSize("str\nstr\nstr", 14,
                                                                           CGSizeMake(width, 100))
                              .height;
    // This rounded field is only a border: 6 points taller than the text and starting 3 points
    // higher, so the clear text view at y0 + 53 sits inside it with 3 points above and below.
    m_backgroundField =
        std::make_shared<UITextField>(CGRectMake(kMargin, y0 + 50, width, lines + 6));
    m_backgroundField->setBorderStyle(UITextBorderStyle::RoundedRect);
    m_backgroundField->setUserInteractionEnabled(false);
    addSubview(m_backgroundField);

    m_messageView = std::make_shared<UITextView>(CGRectMake(kMargin, y0 + 53, width, lines));
    m_messageView->setFont(UIFont::systemFontOfSize(14));
    m_messageView->setBackgroundColor(UIColor::clearColor());
    m_messageView->setEditable(false);
    m_messageView->setText(att ? att->m_szMessage().value_or("") : "");
    addSubview(m_messageView);

    CGRect bounds = this->frame();
    bounds.size.height = y0 + 50 + m_backgroundField->frame().size.height + 10;
    setFrame(bounds);
}

void CSMSRT::didCreate() {
    CRichTextUnitCtrl::didCreate();
    // This is done here rather than in the constructor because the weak references below need the
    // control's shared pointer.
    auto self = std::static_pointer_cast<CSMSRT>(sharedCtrl());
    CSMSRTAttDelegate::setResponds({CSMSRTAttDelegateOp::MessageContentChangeTo});
    UITextFieldDelegate::setResponds({UITextFieldDelegateOp::ShouldReturn,
                                      UITextFieldDelegateOp::DidBeginEditing,
                                      UITextFieldDelegateOp::DidEndEditing});
    m_numberField->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
    // The action holds only a weak reference, so the field's target list does not keep the control
    // alive; once the control is gone the event does nothing.
    std::weak_ptr<CSMSRT> weak = self;
    m_numberField->addTarget(this,
                             UIControlAction{"phoneNumTextChanged",
                                             [weak](UIControl&, UIEvent*) {
                                                 if (auto control = weak.lock())
                                                     control->phoneNumTextChanged();
                                             }},
                             UIControlEventEditingChanged);
}

std::shared_ptr<CSMSRTAtt> CSMSRT::smsAttribute() const {
    return std::dynamic_pointer_cast<CSMSRTAtt>(m_att());
}

void CSMSRT::SetText(const std::optional<std::string>& text, int type) {
    // Only a CSMSRTAtt attribute stores the recipient. The field shows the text regardless, with
    // an empty optional shown as an empty string.
    if (auto att = smsAttribute()) att->SetText(text, type);
    m_numberField->setText(text.value_or(""));
}

void CSMSRT::SMSRTAtt(CSMSRTAtt& /*attribute*/, const std::string& message) {
    m_messageView->setText(message);
}

void CSMSRT::phoneNumTextChanged() {
    // The attribute is updated before the change event so listeners read the new number.
    if (auto att = smsAttribute()) att->setM_szPhoneNumber(m_numberField->text());
    TriggerChangeEvent();
}

bool CSMSRT::textFieldShouldReturn(UITextField& field) {
    // The Done key dismisses the keyboard.
    field.resignFirstResponder();
    return true;
}

void CSMSRT::textFieldDidBeginEditing(UITextField& field) {
    // Editing notifications reach the page only while it still exists.
    if (auto page = m_ctrldelegate().lock()) page->TextFieldDidBeginEditing(*this, &field);
}

void CSMSRT::textFieldDidEndEditing(UITextField& field) {
    if (auto page = m_ctrldelegate().lock()) page->TextFieldDidEndEditing(*this, &field);
}
