#pragma once
// The attribute of a multi-line edit area: the value text of the base and the greatest length.

#include "CRichTextAttClass.h"
#include "CRichTextCtrlAtt.h"

class CEditAreaRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CEditAreaRTAtt)

    // The base copy with the greatest length.
    std::shared_ptr<CRichTextCtrlAtt> copyWithZone() const override;

    // The greatest length; 0 for none.
    OBRIN_RT_FIELD(int, m_nMaxlength, setM_nMaxlength, 0)
};
