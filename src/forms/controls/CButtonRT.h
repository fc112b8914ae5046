#pragma once
// A form button: its caption on a blue ground; a tap raises the click event.

#include <memory>

#include "CRichTextCtrl.h"
#include "UIButton.h"

class CButtonRT : public CRichTextCtrl {
public:
    static constexpr uint32_t kBackgroundColor = 0x3498DB;

    CButtonRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
              std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CButtonRT"; }

    void buttonClicked(UIControl& sender);
    const std::shared_ptr<UIButton>& button() const { return m_button; }

private:
    std::shared_ptr<UIButton> m_button;
};
