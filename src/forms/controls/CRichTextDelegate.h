#pragma once
// What the owner of a page view (the form screen, or a tab control for the pages it embeds)
// hears of the page's creation. The page sends the two creation notices only when the owner
// says it answers them.

#include <memory>
#include <vector>

#include "CVisibleMenuMap.h"
#include "OptionalMethods.h"

class CRichText;
class CRichTextCtrl;
class CRichTextCtrlAtt;

enum class CRichTextDelegateOp {
    DidCreateRTCtrl,
    WillCreateRTCtrl,
    DidCreateAllRTCtrl,
    SizeChange
};

class CRichTextDelegate : public OptionalMethods<CRichTextDelegateOp> {
public:
    virtual void RichTextDidCreateRTCtrl(CRichText& /*richtext*/,
                                         const std::shared_ptr<CRichTextCtrl>& /*ctrl*/) {}
    virtual void RichTextWillCreateRTCtrl(CRichText& /*richtext*/,
                                          const std::shared_ptr<CRichTextCtrlAtt>& /*att*/) {}
    virtual void RichTextDidCreateAllRTCtrl(CRichText& /*richtext*/) {}
    virtual void richTextView(CRichText& /*richtext*/,
                              const std::vector<std::shared_ptr<CVisibleMenuMap>>& /*items*/) {}
    virtual void richTextViewSizeChange(CRichText& /*richtext*/) {}
};
