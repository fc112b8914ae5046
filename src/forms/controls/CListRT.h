#pragma once
// The stand-in control of a list: the base of its kind, and a record of what the page asked of it.
// It gives the choices of the picker panel the page shows for it. It takes the decoded result of
// the barcode reader that the page presents.

#include "CPickerPanelViewController.h"
#include "CRichTextRecordingCtrl.h"

class CListRT : public CPickerPanelViewDataSource,
                public CRichTextRecordingFullScreenCtrl,
                public CRichTextRecordingReaderDelegate {
public:
    using CRichTextRecordingFullScreenCtrl::CRichTextRecordingFullScreenCtrl;
    std::string className() const override { return "CListRT"; }
};
