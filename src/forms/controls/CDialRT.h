#pragma once
// The dial control of a form page: its caption beside the telephone number and a phone
// icon. A tap anywhere on the number places the call: "tel://<number>" is loaded into a
// hidden web view made on the first call, and the system offers the call. No events.

#include <memory>
#include <string>

#include "CDialRTAtt.h"
#include "CRichTextUnitCtrl.h"
#include "UIButton.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIWebView.h"

class CDialRT : public CRichTextUnitCtrl {
public:
    static constexpr CGFloat kRowHeight = 40;
    static constexpr uint32_t kNumberColor = 0x494E56;

    CDialRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
            std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CDialRT"; }

    std::shared_ptr<CDialRTAtt> att() const;
    const std::shared_ptr<UILabel>& m_numberLabel() const { return m_number; }
    const std::shared_ptr<UIImageView>& iconView() const { return m_icon; }
    const std::shared_ptr<UIButton>& callButton() const { return m_callButton; }
    // None before the first call.
    const std::shared_ptr<UIWebView>& m_callView() const { return m_web; }

    void SetText(const std::optional<std::string>& text, int type) override;
    void callBtnClicked();

private:
    std::shared_ptr<UILabel> m_number;
    std::shared_ptr<UIImageView> m_icon;
    std::shared_ptr<UIButton> m_callButton;
    std::shared_ptr<UIWebView> m_web;
};
