#pragma once
// The attribute of a download row: the file's address is the value text, its title the
// control's title; the value submitted is the address.

#include "CRichTextAttClass.h"
#include "CRichTextCtrlAtt.h"

class CDownloadRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CDownloadRTAtt)
};
