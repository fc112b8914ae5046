#pragma once
// The stand-in control of a fold list: the base of its kind, and a record of what the page asked
// of it. It gives the choices of the picker panel the page shows for it.

#include "CPickerPanelViewController.h"
#include "CRichTextRecordingCtrl.h"

class CFoldListRT : public CPickerPanelViewDataSource, public CRichTextRecordingFullScreenCtrl {
public:
    using CRichTextRecordingFullScreenCtrl::CRichTextRecordingFullScreenCtrl;
    std::string className() const override { return "CFoldListRT"; }
};
