#pragma once
// The stand-in control of a cascade selector: the base of its kind, its title and value, and a
// record of what the page asked of it.

#include "CRichTextRecordingCtrl.h"

class CCascadeSelectorRT : public CRichTextRecordingUnitCtrl {
public:
    using CRichTextRecordingUnitCtrl::CRichTextRecordingUnitCtrl;
    std::string className() const override { return "CCascadeSelectorRT"; }
};
