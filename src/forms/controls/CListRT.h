#pragma once
// The stand-in control of a list: the base of its kind, its title and value, and a record of
// what the page asked of it.
// It takes the decoded result of the barcode reader that the page presents.

#include "CRichTextRecordingCtrl.h"

class CListRT : public CRichTextRecordingFullScreenCtrl, public CRichTextRecordingReaderDelegate {
public:
    using CRichTextRecordingFullScreenCtrl::CRichTextRecordingFullScreenCtrl;
    std::string className() const override { return "CListRT"; }
};
