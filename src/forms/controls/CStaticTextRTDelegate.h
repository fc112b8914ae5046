#pragma once
// What a link or preview control tells its event delegate (the form screen) when tapped.

class CRichTextCtrl;

class CStaticTextRTDelegate {
public:
    virtual ~CStaticTextRTDelegate() = default;
    virtual void LinkRTClick(CRichTextCtrl& ctrl) = 0;
    virtual void PriviewRTClick(CRichTextCtrl& ctrl) = 0;
};
