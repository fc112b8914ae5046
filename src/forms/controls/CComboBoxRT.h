#pragma once
// The stand-in control of a drop-down: the base of its kind, its title and value, and a record of
// what the page asked of it. It gives the choices of the picker panel the page shows for it.

#include "CPickerPanelViewController.h"
#include "CRichTextRecordingCtrl.h"

class CComboBoxRT : public CPickerPanelViewDataSource, public CRichTextRecordingUnitCtrl {
public:
    using CRichTextRecordingUnitCtrl::CRichTextRecordingUnitCtrl;
    std::string className() const override { return "CComboBoxRT"; }
};
