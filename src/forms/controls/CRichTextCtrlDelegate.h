#pragma once
// The services a runtime control asks of the page view that created it (its control
// delegate): size changes of the control tree, editing and the number keypad, pickers, the
// barcode reader, highlights and links. Every operation has a default that does nothing, so
// a container can pass a size change on without answering the rest.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CRichTextFrameAtt.h"
#include "Geometry.h"

class CRichTextCtrl;
class CRichTextCtrlAtt;
class UITextField;
class UITextView;
class UIView;

class CRichTextCtrlDelegate {
public:
    virtual ~CRichTextCtrlDelegate() = default;

    // A control below changed its height by the offset.
    virtual void richTextCtrlSizeChange(CRichTextCtrl& /*ctrl*/, CGFloat /*offset*/) {}

    // ---- Editing ----
    virtual void TextFieldDidBeginEditing(CRichTextCtrl& /*ctrl*/, UITextField* /*field*/) {}
    virtual void TextViewDidBeginEditing(CRichTextCtrl& /*ctrl*/, UITextView* /*view*/) {}
    virtual void TextFieldDidEndEditing(CRichTextCtrl& /*ctrl*/, UITextField* /*field*/) {}
    virtual void TextViewDidEndEditing(CRichTextCtrl& /*ctrl*/, UITextView* /*view*/) {}
    // Whether an edit's text is highlighted by the logic expression of the id.
    virtual bool TextNeedHeightLightByLE(const std::string& /*expressionId*/) { return false; }

    // ---- Drop-downs and pickers ----
    virtual void ComboBoxRTClick(CRichTextCtrl& /*ctrl*/, UIView* /*button*/) {}
    virtual void DateTimerRTClick(CRichTextCtrl& /*ctrl*/, UIView* /*button*/) {}
    virtual void ResolutionDropdownBtnClick(CRichTextCtrl& /*ctrl*/, UIView* /*button*/) {}
    virtual void ListRTSearchFilterClick(CRichTextCtrl& /*ctrl*/, UIView* /*button*/) {}
    virtual void FoldListRTSearchFilterClick(CRichTextCtrl& /*ctrl*/, UIView* /*button*/) {}
    virtual void TableGridDropDownClick(CRichTextCtrl& /*ctrl*/, UIView* /*button*/) {}

    // ---- Barcode reader ----
    virtual void BarCodeRTBarCodeClick(CRichTextCtrl& /*ctrl*/) {}
    virtual void ListRTBarCodeClick(CRichTextCtrl& /*ctrl*/) {}
    virtual void FoldListRTBarCodeClick(CRichTextCtrl& /*ctrl*/) {}
    virtual void TableGridRTBarCodeClick(CRichTextCtrl& /*ctrl*/) {}

    // ---- Panels and fold lists ----
    // A panel's or a fold list's request for content the page view would build: the controls
    // build their content themselves, so the page answers with none.
    virtual std::shared_ptr<UIView> CreatePanelCtrls(CRichTextCtrl& /*panel*/, CGRect /*frame*/,
                                                     const std::shared_ptr<CRichTextCtrlAtt>&) {
        return nullptr;
    }
    virtual void panelRT(CRichTextCtrl& /*panel*/, bool /*foldContent*/) {}
    virtual CGFloat FoldListRTCellHeight(CRichTextCtrl& /*list*/, CGRect /*frame*/,
                                         const std::shared_ptr<CRichTextCtrlAtt>&) {
        return 0;
    }
    virtual std::shared_ptr<UIView> CreateFoldListCellCtrls(
        CRichTextCtrl& /*list*/, CGRect /*frame*/, const std::shared_ptr<CRichTextCtrlAtt>&) {
        return nullptr;
    }

    // ---- Links ----
    // 1 when the link was opened or resolved.
    virtual int ParseLinkString(const std::optional<std::string>& /*link*/,
                                const CRichTextFrameAtt::LinkComplete& /*complete*/) {
        return 0;
    }
};
