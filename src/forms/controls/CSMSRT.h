#pragma once
// The text-message control: the recipient's number and the composed message, both shown and
// neither typed in; a menu step sends the message. The attribute composes and sends; the
// control shows what the attribute tells it.

#include <memory>

#include "CRichTextUnitCtrl.h"
#include "CSMSRTAtt.h"
#include "UILabel.h"
#include "UITextField.h"
#include "UITextView.h"

class CSMSRT : public CRichTextUnitCtrl, public UITextFieldDelegate, public CSMSRTAttDelegate {
public:
    static constexpr const char* kPhoneTitle = "电话号码";
    static constexpr CGFloat kRowHeight = 40;
    static constexpr CGFloat kMargin = 10;

    CSMSRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
           std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CSMSRT"; }

    // The recipient: stored in the attribute and shown.
    void SetText(const std::optional<std::string>& text, int type) override;
    // The attribute's new message, shown (main thread).
    void SMSRTAtt(CSMSRTAtt& attribute, const std::string& message) override;
    // The number field's text becomes the recipient.
    void phoneNumTextChanged();

    bool textFieldShouldReturn(UITextField& field) override;
    void textFieldDidBeginEditing(UITextField& field) override;
    void textFieldDidEndEditing(UITextField& field) override;
    void didCreate() override;

    const std::shared_ptr<UILabel>& m_phoneNumTitleLabel() const { return m_titleLabel; }
    const std::shared_ptr<UITextField>& m_phoneNumTextField() const { return m_numberField; }
    const std::shared_ptr<UITextField>& m_messageBGField() const { return m_backgroundField; }
    const std::shared_ptr<UITextView>& m_messageTextView() const { return m_messageView; }

private:
    std::shared_ptr<CSMSRTAtt> smsAttribute() const;

    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UITextField> m_numberField;
    std::shared_ptr<UITextField> m_backgroundField;
    std::shared_ptr<UITextView> m_messageView;
};
