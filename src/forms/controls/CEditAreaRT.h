#pragma once
// The multi-line edit area of a form page: its caption beside a text view three lines high,
// a grey placeholder while empty and a finish button ("确定") shown while editing, for which
// the text view narrows. Every change is written back into the attribute at once and fires
// the value-change event; ending an editing session that changed the text fires one change
// event. A disabled edit area still scrolls but cannot be edited.

#include <memory>
#include <string>

#include "CCustomButtonEx.h"
#include "CEditAreaRTAtt.h"
#include "CEditAreaRTDelegate.h"
#include "CRichTextUnitCtrl.h"
#include "UILabel.h"
#include "UITextView.h"

class CEditAreaRT : public CRichTextUnitCtrl, public UITextViewDelegate {
public:
    static constexpr const char* kPlaceholder = "请输入";
    static constexpr const char* kFinishTitle = "确定";
    static constexpr uint32_t kFinishTitleColor = 0x585D64;
    // How much the text view narrows for the finish button while editing.
    static constexpr CGFloat kFinishButtonRoom = 50;

    CEditAreaRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CEditAreaRT"; }

    // The control's height: three 14-point lines and the vertical margins.
    static CGFloat areaHeight();

    std::shared_ptr<CEditAreaRTAtt> att() const;
    const std::shared_ptr<UITextView>& m_edit() const { return m_textView; }
    const std::shared_ptr<UILabel>& m_label() const { return m_placeholder; }
    const std::shared_ptr<CCustomButtonEx>& m_finishbtn() const { return m_finish; }
    CGRect m_editAreaFrame() const { return m_areaFrame; }

    void SetText(const std::optional<std::string>& text, int type) override;
    void ResignFirstResponder() override;
    // Only the text view's editability follows: the control keeps its touches (it scrolls).
    void setUserInteractionEnabled(bool enabled) override;
    void FinichBtnClick();

    // ---- Text view delegate ----
    bool textViewShouldBeginEditing(UITextView& view) override;
    void textViewDidBeginEditing(UITextView& view) override;
    void textViewDidEndEditing(UITextView& view) override;
    bool textView(UITextView& view, NSRange range, const std::string& replacementText) override;
    void textViewDidChange(UITextView& view) override;

    void didCreate() override;

private:
    std::shared_ptr<UILabel> m_placeholder;
    std::shared_ptr<CCustomButtonEx> m_finish;
    std::shared_ptr<UITextView> m_textView;
    CGRect m_areaFrame{};
    bool _valueHasChanged = false;
};
