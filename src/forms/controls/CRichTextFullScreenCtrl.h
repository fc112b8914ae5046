#pragma once
// The base of the controls that fill a page (list, table grid, tab, fold list): they handle
// the keyboard themselves instead of the page moving.

#include "CRichTextCtrl.h"
#include "NotificationCenter.h"

class CRichTextFullScreenCtrl : public CRichTextCtrl {
public:
    using CRichTextCtrl::CRichTextCtrl;
    std::string className() const override { return "CRichTextFullScreenCtrl"; }
    CRichTextFullScreenCtrl* asFullScreenCtrl() override { return this; }

    // The size unchanged.
    static CGSize sizeWithAtt(const std::shared_ptr<CRichTextCtrlAtt>& attribute, CGSize size);

    virtual void KeyBoardWillShow(CGFloat /*height*/, const Notification& /*noti*/) {}
    virtual void KeyBoardWillHide(CGFloat /*height*/, const Notification& /*noti*/) {}
    // The bounds less the part the keyboard of the notification covers.
    CGRect contentFrameWithKeyboardNoti(const Notification& noti) const;
};
