#pragma once
// The stand-in control of a barcode field: the base of its kind, its title and value, and a record
// of what the page asked of it. It takes the decoded result of the barcode reader that the page
// presents.

#include "CRichTextRecordingCtrl.h"

class CBarCodeRT : public CRichTextRecordingUnitCtrl, public CRichTextRecordingReaderDelegate {
public:
    using CRichTextRecordingUnitCtrl::CRichTextRecordingUnitCtrl;
    std::string className() const override { return "CBarCodeRT"; }
};
