#pragma once
// The stand-in control of an image: the base of its kind, its title and value, and a record of
// what the page asked of it.

#include "CRichTextRecordingCtrl.h"

class CImageRT : public CRichTextRecordingUnitCtrl {
public:
    using CRichTextRecordingUnitCtrl::CRichTextRecordingUnitCtrl;
    std::string className() const override { return "CImageRT"; }
    // Starts showing the image (the form screen calls it once the store path is set).
    virtual void Load() { record("Load"); }
};
