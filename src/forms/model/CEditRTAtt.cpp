/*
 * Copies an edit attribute: the base copy plus greatest length, highlight rule and input kind.
 */
#include "CEditRTAtt.h"

std::shared_ptr<CRichTextCtrlAtt> CEditRTAtt::copyWithZone() const {
    auto copy = std::static_pointer_cast<CEditRTAtt>(CRichTextCtrlAtt::copyWithZone());
    copy->setM_nMaxlength(m_nMaxlength());
    copy->setM_szFoucus(m_szFoucus());
    copy->setM_szNumtype(m_szNumtype());
    return copy;
}
