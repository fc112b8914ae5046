#pragma once
// A live control that can be told to show its attribute's data again. The data-bound
// attributes reach their live control (CRichTextCtrlAtt::m_rtctrl) through it, always on the
// main thread.

class CRichTextReloadableCtrl {
public:
    virtual ~CRichTextReloadableCtrl() = default;
    virtual void Reload() = 0;
};
