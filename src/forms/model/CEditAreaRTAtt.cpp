/*
 * Copies an edit area attribute: the base copy, then its greatest length.
 */
#include "CEditAreaRTAtt.h"

std::shared_ptr<CRichTextCtrlAtt> CEditAreaRTAtt::copyWithZone() const {
    auto copy = std::static_pointer_cast<CEditAreaRTAtt>(CRichTextCtrlAtt::copyWithZone());
    copy->setM_nMaxlength(m_nMaxlength());
    return copy;
}
