/*
 * Builds the multi-line edit area: a caption beside the content frame, a placeholder label, a text
 * view slightly wider than that frame, and a finish button hidden at the bottom right. The text
 * view's delegate is set only in didCreate, because it needs the control's shared pointer; until
 * then no edit is heard here. Beginning an edit tells the page and shows the finish button. Each
 * change writes the text into the attribute, tells an inner delegate and fires the value-change
 * event. When an editing session that saw a change ends, one change event fires.
 */
#include "CEditAreaRT.h"

#include "CEditRT.h"
#include "NSStringExtend.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImageExtend.h"

// The sample text has three lines, so its measured height is that of three 14-point lines within a
// 200 by 100 box. The constructor uses this as the control's height, whatever height the caller
// passes.
CGFloat CEditAreaRT::areaHeight() {
    const CGSize lines = NSStringExtend::stringSizeWithFont(
        "str\nstr\nstr", UIFont::systemFontOfSize(14), CGSizeMake(200, 100));
    return lines.height + 2 * marginSizeForContent().height;
}

// The passed origin and height are dropped: the control starts at (0, 0) with the passed width and
// the height from areaHeight.
CEditAreaRT::CEditAreaRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                         std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextUnitCtrl(CGRectMake(0, 0, frame.size.width, areaHeight()), std::move(attribute),
                        std::move(ctrldelegate)) {
    // Declares the five text view delegate operations this control answers; each is implemented
    // below.
    UITextViewDelegate::setResponds(
        {UITextViewDelegateOp::ShouldBeginEditing, UITextViewDelegateOp::DidBeginEditing,
         UITextViewDelegateOp::DidEndEditing, UITextViewDelegateOp::ShouldChangeText,
         UITextViewDelegateOp::DidChange});
    const CGSize margin = marginSizeForContent();
    const auto font = UIFont::systemFontOfSize(14);
    const CGRect content = CreateTitleWithType(kTitleBeside);
    setContentFrame(content);
    // The caption is first measured on one line up to 300 points wide. If that is wider than its
    // label, the label's height becomes the wrapped height at the label's width, capped at 100.
    // For example, an 80-point label with a caption needing 120 points grows to two lines.
    if (const auto& title = m_titleLabel()) {
        const std::string caption = title->text();
        const CGSize wide =
            NSStringExtend::stringSizeWithFont(caption, title->font(), CGSizeMake(300, 100));
        CGRect f = title->frame();
        if (wide.width > f.size.width) {
            f.size.height = NSStringExtend::stringSizeWithFont(caption, title->font(),
                                                               CGSizeMake(f.size.width, 100))
                                .height;
            title->setFrame(f);
        }
    }
    // A disabled area gets no placeholder text, so an empty disabled area shows nothing.
    // Editability is set separately, from the attribute's boolean disable flag.
    const bool disabled = m_att()->m_szDisable() == std::optional<std::string>("1");
    const std::string text = m_att()->m_szText().value_or("");
    m_placeholder = std::make_shared<UILabel>(CGRectMake(content.origin.x, margin.height, 200, 16));
    m_placeholder->setBackgroundColor(UIColor::clearColor());
    m_placeholder->setFont(font);
    m_placeholder->setTextColor(UIColor::lightGrayColor());
    if (!disabled) m_placeholder->setText(kPlaceholder);
    m_placeholder->setHidden(!text.empty());
    addSubview(m_placeholder);

    // Example: a margin height of 10 gives an inset of 2, so a 200x60 content frame at (x, y)
    // gives a text view at (x-4, y+2) sized 208x56.
    const CGFloat inset = margin.height - 8;
    m_areaFrame = CGRectMake(content.origin.x - 4, content.origin.y + inset, content.size.width + 8,
                             content.size.height - 2 * inset);
    m_textView = std::make_shared<UITextView>(m_areaFrame);
    m_textView->setTextAlignment(NSTextAlignment::Left);
    m_textView->setFont(font);
    m_textView->setText(text);
    m_textView->setBackgroundColor(UIColor::clearColor());
    m_textView->setEditable(!m_att()->m_bDisable());
    addSubview(m_textView);

    // The button is 40x20 and sits 10 points in from the right and bottom edges of the control's
    // bounds. It stays hidden until editing begins.
    m_finish = CCustomButtonEx::customBtnWithType(0);
    m_finish->setHidden(true);
    const CGSize size = bounds().size;
    m_finish->setFrame(CGRectMake(size.width - 10 - 40, size.height - 10 - 20, 40, 20));
    m_finish->setTitle(kFinishTitle, UIControlStateNormal);
    m_finish->titleLabel()->setFont(font);
    m_finish->setTitleColor(UIColorExtend::colorWithHex(kFinishTitleColor), UIControlStateNormal);
    m_finish->setBackgroundImage(
        UIImageExtend::resizeableCenterImage(UIImage::imageNamed("editareart_btn_normal")),
        UIControlStateNormal);
    m_finish->setBackgroundImage(
        UIImageExtend::resizeableCenterImage(UIImage::imageNamed("editareart_btn_press")),
        UIControlStateHighlighted);
    // Tapping the button only resigns the text view; the delegate's end-of-editing step then hides
    // the button again.
    m_finish->addTarget(
        this,
        UIControlAction{"FinichBtnClick:", [this](UIControl&, UIEvent*) { FinichBtnClick(); }},
        UIControlEventTouchUpInside);
    addSubview(m_finish);
}

void CEditAreaRT::didCreate() {
    CRichTextUnitCtrl::didCreate();
    // The delegate is a weak reference, so the text view does not keep this control alive.
    m_textView->setDelegate(
        std::weak_ptr<UITextViewDelegate>(std::static_pointer_cast<CEditAreaRT>(sharedCtrl())));
}

std::shared_ptr<CEditAreaRTAtt> CEditAreaRT::att() const {
    // Null when the attribute is not an edit-area attribute; callers then treat the length as
    // unlimited.
    return std::dynamic_pointer_cast<CEditAreaRTAtt>(m_att());
}

void CEditAreaRT::SetText(const std::optional<std::string>& text, int type) {
    CRichTextUnitCtrl::SetText(text, type);
    // Reads the text back from the attribute instead of using the argument, so the view shows
    // whatever the base class stored.
    const std::string shown = m_att()->m_szText().value_or("");
    m_textView->setText(shown);
    m_placeholder->setHidden(!shown.empty());
}

void CEditAreaRT::ResignFirstResponder() {
    m_textView->resignFirstResponder();
}

void CEditAreaRT::setUserInteractionEnabled(bool enabled) {
    // Only editability changes; the control itself keeps its touches.
    if (m_textView) m_textView->setEditable(enabled);
}

void CEditAreaRT::FinichBtnClick() {
    m_textView->resignFirstResponder();
}

bool CEditAreaRT::textViewShouldBeginEditing(UITextView& view) {
    // Tells the page before editing starts. Returning true means editing is never refused here.
    if (const auto page = m_ctrldelegate().lock()) page->TextViewDidBeginEditing(*this, &view);
    return true;
}

void CEditAreaRT::textViewDidBeginEditing(UITextView& view) {
    // Only an empty view reaches this step with the placeholder still visible.
    if (view.text().empty()) m_placeholder->setHidden(true);
    m_finish->setHidden(false);
    CGRect f = m_areaFrame;
    // The view is narrowed by kFinishButtonRoom so that the finish button does not cover text.
    // textViewDidEndEditing restores the full frame from m_areaFrame.
    f.size.width -= kFinishButtonRoom;
    view.setFrame(f);
}

void CEditAreaRT::textViewDidEndEditing(UITextView& view) {
    if (view.text().empty()) m_placeholder->setHidden(false);
    m_finish->setHidden(true);
    view.setFrame(m_areaFrame);
    if (const auto page = m_ctrldelegate().lock()) page->TextViewDidEndEditing(*this, &view);
    // Fires at most one change event per editing session, however many edits it had. The flag is
    // cleared so the next session starts fresh.
    if (_valueHasChanged) TriggerChangeEvent();
    _valueHasChanged = false;
}

bool CEditAreaRT::textView(UITextView& view, NSRange range, const std::string& replacementText) {
    const auto area = att();
    // Uses the same UTF-16 length rule as the one-line edit; a missing edit-area attribute means
    // no limit.
    return CEditRT::acceptsChange(view.text(), range, replacementText,
                                  area ? area->m_nMaxlength() : 0);
}

void CEditAreaRT::textViewDidChange(UITextView& view) {
    const std::string text = view.text();
    // The attribute is updated on every keystroke, so it always matches the view.
    m_att()->setM_szText(text);
    // Only an inner delegate that derives from CEditAreaRTDelegate is told; any other inner
    // delegate is skipped.
    if (auto* inner = dynamic_cast<CEditAreaRTDelegate*>(m_ctrlinnerdelegate().lock().get()))
        inner->EditAreaRTTextChange(*this, text);
    TriggerValueChangeEvent();
    _valueHasChanged = true;
}
