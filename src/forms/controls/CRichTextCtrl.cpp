/*
 * Implements the base runtime control: constructors fill in a default attribute, create-time
 * registration ties the shared control to that attribute, and text goes straight to the attribute.
 * Event triggers send only when the event is enabled and a delegate lives; size changes climb
 * parent links toward the page, and enumRichTextCtrl walks the tree depth first.
 */
#include "CRichTextCtrl.h"

// A null attribute becomes a fresh default one, so m_attribute needs no null check later.
CRichTextCtrl::CRichTextCtrl(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                             std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : UIView(frame),
      m_attribute(attribute ? std::move(attribute) : std::make_shared<CRichTextCtrlAtt>()),
      m_ctrlDelegate(std::move(ctrldelegate)),
      m_contentFrame(bounds()) {}

CRichTextCtrl::CRichTextCtrl(CGFloat width, std::shared_ptr<CRichTextCtrlAtt> attribute,
                             std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextCtrl(CGRectMake(0, 0, width, 40), std::move(attribute), std::move(ctrldelegate)) {}

CRichTextCtrl::~CRichTextCtrl() {
    // The weak reference has expired already; clearing it keeps the model from holding a
    // dangling registration, and a newer control of the attribute stays registered.
    if (!m_attribute->m_rtctrl()) m_attribute->setM_rtctrl(nullptr);
}

// Cannot run in the constructor: shared_from_this needs an owning shared pointer, which create has
// by then.
void CRichTextCtrl::didCreate() {
    m_attribute->setM_rtctrl(std::static_pointer_cast<CRichTextCtrl>(shared_from_this()));
}

std::shared_ptr<CRichTextCtrl> CRichTextCtrl::sharedCtrl() {
    return std::static_pointer_cast<CRichTextCtrl>(shared_from_this());
}

void CRichTextCtrl::SetText(const std::optional<std::string>& text, int type) {
    m_attribute->SetText(text, type);
}

std::string CRichTextCtrl::GetText(int type) const {
    return m_attribute->GetText(type);
}

void CRichTextCtrl::trigger(int bit, const std::shared_ptr<CRichTextEventTarget>& target,
                            Send send) {
    // With kRTEventClick clear in m_nEvent, a click is dropped even when a delegate exists; an
    // expired delegate drops it too.
    if ((m_attribute->m_nEvent() & bit) == 0) return;
    auto delegate = m_eventDelegate.lock();
    if (!delegate) return;
    ((*delegate).*send)(target, *this);
}

void CRichTextCtrl::TriggerClickEvent() {
    trigger(kRTEventClick, m_attribute->m_onclickeventtarget(), &CRichTextEventDelegate::OnClick);
}

void CRichTextCtrl::TriggerChangeEvent() {
    trigger(kRTEventChange, m_attribute->m_onchangeeventtarget(),
            &CRichTextEventDelegate::OnChange);
}

void CRichTextCtrl::TriggerSpecila1Event() {
    trigger(kRTEventSpecial1, m_attribute->m_onspecial1eventtarget(),
            &CRichTextEventDelegate::OnSpecial1);
}

void CRichTextCtrl::TriggerFEvent() {
    trigger(kRTEventF, m_attribute->m_onf(), &CRichTextEventDelegate::OnF);
}

void CRichTextCtrl::TriggerValueChangeEvent() {
    trigger(kRTEventValueChange, m_attribute->m_onvaluechange(),
            &CRichTextEventDelegate::OnValueChange);
}

// Children are owned here and link back weakly, so there is no ownership cycle.
void CRichTextCtrl::setArChildRTCtrls(CtrlList children) {
    m_children = std::move(children);
    const auto self = sharedCtrl();
    for (const auto& child : m_children) child->setParentRTCtrl(self);
}

void CRichTextCtrl::tellHolderSizeChange(CGFloat offset) {
    if (const auto parent = parentRTCtrl()) {
        parent->richTextCtrlSizeChange(*this, offset);
    } else if (const auto page = m_ctrldelegate().lock()) {
        page->richTextCtrlSizeChange(*this, offset);
    }
}

// Passes this control on, so each parent hears of its direct child; with no parent the change
// stops here and never reaches the page.
void CRichTextCtrl::richTextCtrlSizeChange(CRichTextCtrl& /*ctrl*/, CGFloat offset) {
    if (auto parent = parentRTCtrl()) parent->richTextCtrlSizeChange(*this, offset);
}

// Pre-order; a true result climbs out of every level, so one stop ends the whole walk.
bool CRichTextCtrl::enumRichTextCtrl(const Visitor& visitor) {
    bool stop = false;
    visitor(sharedCtrl(), stop);
    if (stop) return true;
    // A copy: a visitor may rebuild the tree it walks.
    const CtrlList children = m_children;
    for (const auto& child : children) {
        if (child->enumRichTextCtrl(visitor)) return true;
    }
    return false;
}
