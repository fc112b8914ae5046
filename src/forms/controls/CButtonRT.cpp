#include "CButtonRT.h"

#include "UIButtonExtend.h"
#include "UIColorExtend.h"
#include "UIFont.h"

CButtonRT::CButtonRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                     std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextCtrl(frame, std::move(attribute), std::move(ctrldelegate)) {
    m_button = UIButton::buttonWithType(UIButtonType::Custom);
    m_button->setFrame(bounds());
    UIButtonExtend::SetFont(*m_button, UIFont::boldSystemFontOfSize(16));
    m_button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    m_button->setTitleColor(UIColor::lightGrayColor(), UIControlStateHighlighted);
    m_button->setTitle(m_att()->m_szTitle().value_or(""), UIControlStateNormal);
    m_button->setBackgroundColor(UIColorExtend::colorWithHex(kBackgroundColor));
    // The button is a subview of this control and goes with it, so it never calls a control
    // that is gone.
    m_button->addTarget(
        this,
        UIControlAction{"buttonClicked:",
                        [this](UIControl& sender, UIEvent*) { buttonClicked(sender); }},
        UIControlEventTouchUpInside);
    addSubview(m_button);
}

void CButtonRT::buttonClicked(UIControl& /*sender*/) {
    TriggerClickEvent();
}
