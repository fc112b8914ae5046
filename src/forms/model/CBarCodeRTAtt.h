#pragma once
// The attribute of a barcode control: the scanned text is the base's value text; the code
// type and the reading mode are kept as the definition gives them.

#include "CRichTextAttClass.h"
#include "CRichTextCtrlAtt.h"

class CBarCodeRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CBarCodeRTAtt)
    // "ct" as a number.
    OBRIN_RT_FIELD(int, m_codeType, setM_codeType, 0)
    // "t": 2 when it is 2, else 1.
    OBRIN_RT_FIELD(int, m_barCodeMode, setM_barCodeMode, 0)
};
