#pragma once
// The stand-in control of a multi-level filter: the base of its kind, and a record of what the
// page asked of it.

#include "CRichTextRecordingCtrl.h"

class CMultipleFilterRT : public CRichTextRecordingCtrl<CRichTextCtrl> {
public:
    using CRichTextRecordingCtrl<CRichTextCtrl>::CRichTextRecordingCtrl;
    std::string className() const override { return "CMultipleFilterRT"; }
};
