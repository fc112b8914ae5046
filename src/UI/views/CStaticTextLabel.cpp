#include "CStaticTextLabel.h"

#include "UITouch.h"

CStaticTextLabel::CStaticTextLabel(CGRect frame) : UILabel(frame) {}

void CStaticTextLabel::setDelegate(std::weak_ptr<CStaticTextLabelDelegate> delegate) {
    m_delegate = std::move(delegate);
    setUserInteractionEnabled(true);
}

void CStaticTextLabel::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UILabel::touchesEnded(touches, event);
    if (touches.empty() || !pointInside(touches.front()->locationInView(this), event)) return;
    // The delegate may drop the label; it stays alive until the report is made.
    auto keep = weak_from_this().lock();
    sendOptional(m_delegate, CStaticTextLabelDelegateOp::Click,
                 [&](CStaticTextLabelDelegate& d) { d.staticTextLabelClick(*this); });
}
