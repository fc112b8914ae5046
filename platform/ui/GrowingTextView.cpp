/*
 * Keeps a text view's height in step with its text. The inner UITextView reports edits to a
 * private Relay, which asks or tells the growing view's delegate and calls refreshHeight after
 * each change. refreshHeight measures the text at the inner view's width and clamps the wanted
 * height between the heights of the minimum and maximum line counts. It resizes this view between
 * will-change-height and did-change-height, and turns inner scrolling on only when the text needs
 * more than the maximum. layoutSubviews places the inner view inside the content inset and the
 * placeholder label over its first line, showing the label only while the text is empty.
 */
#include "GrowingTextView.h"

#include <algorithm>

#include "UIColor.h"
#include "UIFont.h"
#include "UILabel.h"
#include "UITextView.h"

// Hears the inner text view and speaks to the growing view's delegate. The growing view's
// delegate may let go of it while told, so calls that go on afterwards hold it meanwhile.
class GrowingTextView::Relay : public UITextViewDelegate {
public:
    // The inner view calls only the methods named here. Each answer starts as true, so an edit
    // stays allowed when sendOptional makes no call.
    explicit Relay(GrowingTextView& owner) : m_owner(owner) {
        setResponds({UITextViewDelegateOp::ShouldBeginEditing,
                     UITextViewDelegateOp::ShouldEndEditing, UITextViewDelegateOp::DidBeginEditing,
                     UITextViewDelegateOp::DidEndEditing, UITextViewDelegateOp::ShouldChangeText,
                     UITextViewDelegateOp::DidChange, UITextViewDelegateOp::DidChangeSelection});
    }
    using Op = GrowingTextViewDelegateOp;
    bool textViewShouldBeginEditing(UITextView&) override {
        bool allowed = true;
        sendOptional(m_owner.m_delegate, Op::ShouldBeginEditing, [&](GrowingTextViewDelegate& d) {
            allowed = d.growingTextViewShouldBeginEditing(m_owner);
        });
        return allowed;
    }
    bool textViewShouldEndEditing(UITextView&) override {
        bool allowed = true;
        sendOptional(m_owner.m_delegate, Op::ShouldEndEditing, [&](GrowingTextViewDelegate& d) {
            allowed = d.growingTextViewShouldEndEditing(m_owner);
        });
        return allowed;
    }
    void textViewDidBeginEditing(UITextView&) override {
        sendOptional(m_owner.m_delegate, Op::DidBeginEditing, [&](GrowingTextViewDelegate& d) {
            d.growingTextViewDidBeginEditing(m_owner);
        });
    }
    void textViewDidEndEditing(UITextView&) override {
        sendOptional(m_owner.m_delegate, Op::DidEndEditing,
                     [&](GrowingTextViewDelegate& d) { d.growingTextViewDidEndEditing(m_owner); });
    }
    bool textView(UITextView& view, NSRange range, const std::string& replacement) override {
        // Held for the whole call: the delegate may let go of the growing view while asked, and
        // should-return and resignFirstResponder still use it afterwards.
        const auto keep = m_owner.weak_from_this().lock();
        bool allowed = true;
        sendOptional(m_owner.m_delegate, Op::ShouldChangeText, [&](GrowingTextViewDelegate& d) {
            allowed = d.growingTextView(m_owner, range, replacement);
        });
        if (!allowed) return false;
        // Only a replacement that is exactly one line break asks should-return; pasted text that
        // holds line breaks is typed as it is.
        if (replacement == "\n") {
            bool returns = false;
            const bool asked =
                sendOptional(m_owner.m_delegate, Op::ShouldReturn, [&](GrowingTextViewDelegate& d) {
                    returns = d.growingTextViewShouldReturn(m_owner);
                });
            // The return key ends editing only when a should-return answer came back true; with no
            // answer asked, the break is typed. Returning false keeps the newline out of the text.
            if (asked && returns) {
                view.resignFirstResponder();
                return false;
            }
        }
        return true;
    }
    void textViewDidChange(UITextView&) override {
        const auto keep = m_owner.weak_from_this().lock();
        // The height is refreshed before did-change, so the delegate already sees the new frame.
        m_owner.refreshHeight();
        sendOptional(m_owner.m_delegate, Op::DidChange,
                     [&](GrowingTextViewDelegate& d) { d.growingTextViewDidChange(m_owner); });
    }
    void textViewDidChangeSelection(UITextView&) override {
        sendOptional(m_owner.m_delegate, Op::DidChangeSelection, [&](GrowingTextViewDelegate& d) {
            d.growingTextViewDidChangeSelection(m_owner);
        });
    }

private:
    // A plain reference: the growing view owns the Relay through m_relay, and its destructor
    // detaches the Relay from the inner view.
    GrowingTextView& m_owner;
};

GrowingTextView::GrowingTextView(CGRect frame) : UIView(frame) {
    m_textView =
        std::make_shared<UITextView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    // Starts unscrollable; refreshHeight turns scrolling on only once the text outgrows the
    // maximum.
    m_textView->setScrollEnabled(false);
    m_textView->setBackgroundColor(UIColor::clearColor());
    // Held in m_relay so the Relay lives as long as this view.
    m_relay = std::make_shared<Relay>(*this);
    m_textView->setDelegate(m_relay);
    addSubview(m_textView);
    m_placeholderLabel = std::make_shared<UILabel>();
    m_placeholderLabel->setTextColor(UIColor::colorWithWhite(0.7, 1));
    // Touches pass through the placeholder to the text view beneath it.
    m_placeholderLabel->setUserInteractionEnabled(false);
    m_placeholderLabel->setFont(m_textView->font());
    addSubview(m_placeholderLabel);
    // Sizes the view to its text at once and lays out the placeholder.
    refreshHeight();
}

GrowingTextView::~GrowingTextView() {
    // Detaches the relay, whose reference to this view would dangle once the view is gone.
    m_textView->setDelegate({});
}

void GrowingTextView::setMinNumberOfLines(int lines) {
    // At least one line, and the maximum is raised to meet it: with a maximum of 3, a minimum of 5
    // makes both 5.
    m_minLines = std::max(1, lines);
    m_maxLines = std::max(m_maxLines, m_minLines);
    refreshHeight();
}

void GrowingTextView::setMaxNumberOfLines(int lines) {
    // Never below 1 or the minimum: with a minimum of 2, asking for 0 gives 2.
    m_maxLines = std::max({1, lines, m_minLines});
    refreshHeight();
}

const std::string& GrowingTextView::text() const {
    return m_textView->text();
}

void GrowingTextView::setText(std::string text) {
    // Kept alive through refreshHeight and the delegate call, either of which may lead the
    // delegate to let go of this view.
    const auto keep = weak_from_this().lock();
    m_textView->setText(std::move(text));
    refreshHeight();
    // Setting text asks no should-change; the delegate hears only did-change, after the height is
    // set.
    sendOptional(m_delegate, GrowingTextViewDelegateOp::DidChange,
                 [&](GrowingTextViewDelegate& d) { d.growingTextViewDidChange(*this); });
}

const std::shared_ptr<UIFont>& GrowingTextView::font() const {
    return m_textView->font();
}

void GrowingTextView::setFont(std::shared_ptr<UIFont> font) {
    m_textView->setFont(std::move(font));
    m_placeholderLabel->setFont(m_textView->font());
    refreshHeight();
}

UIReturnKeyType GrowingTextView::returnKeyType() const {
    return m_textView->returnKeyType();
}

void GrowingTextView::setReturnKeyType(UIReturnKeyType type) {
    m_textView->setReturnKeyType(type);
}

void GrowingTextView::setContentInset(UIEdgeInsets insets) {
    m_contentInset = insets;
    refreshHeight();
}

void GrowingTextView::setPlaceholder(std::string placeholder) {
    m_placeholder = std::move(placeholder);
    m_placeholderLabel->setText(m_placeholder);
    setNeedsLayout();
}

bool GrowingTextView::isPlaceholderShown() const {
    // An empty placeholder is never shown, whatever the text.
    return !m_placeholder.empty() && m_textView->text().empty();
}

bool GrowingTextView::becomeFirstResponder() {
    return m_textView->becomeFirstResponder();
}

bool GrowingTextView::resignFirstResponder() {
    return m_textView->resignFirstResponder();
}

bool GrowingTextView::isFirstResponder() const {
    return m_textView->isFirstResponder();
}

CGFloat GrowingTextView::heightForLines(int lines) const {
    const UIEdgeInsets inner = m_textView->textContainerInset();
    // Line height times lines, plus the text container inset and the content inset: with line
    // height 20, container insets of 8 and 8 and no content inset, 3 lines give 76.
    return m_textView->font()->lineHeight() * lines + inner.top + inner.bottom +
           m_contentInset.top + m_contentInset.bottom;
}

CGFloat GrowingTextView::minHeight() const {
    return heightForLines(m_minLines);
}

CGFloat GrowingTextView::maxHeight() const {
    return heightForLines(m_maxLines);
}

void GrowingTextView::refreshHeight() {
    // The delegate may let go of this view while told of the height.
    const auto keep = weak_from_this().lock();
    // The inner view lays its text out at its own width.
    m_textView->setFrame(CGRectMake(
        m_contentInset.left, m_contentInset.top,
        std::max<CGFloat>(0, bounds().size.width - m_contentInset.left - m_contentInset.right),
        m_textView->frame().size.height));
    // The inner view has just been given the current width with its old height, so textHeight is
    // measured where the text will wrap.
    const CGFloat wanted = m_textView->textHeight() + m_contentInset.top + m_contentInset.bottom;
    // With 1 and 3 lines giving 36 and 76, a wanted 96 becomes 76 and a wanted 20 becomes 36.
    const CGFloat height = std::clamp(wanted, minHeight(), maxHeight());
    // Overflow is judged on the unclamped height, so text that exactly fits the maximum does not
    // scroll.
    const bool overflows = wanted > maxHeight();
    if (height != frame().size.height) {
        sendOptional(
            m_delegate, GrowingTextViewDelegateOp::WillChangeHeight,
            [&](GrowingTextViewDelegate& d) { d.growingTextViewWillChangeHeight(*this, height); });
        CGRect f = frame();
        f.size.height = height;
        setFrame(f);
        // Laid out at once, so the inner view's frame and content size match the new height before
        // did-change-height and before the scroll offset below is set.
        layoutSubviews();
        sendOptional(
            m_delegate, GrowingTextViewDelegateOp::DidChangeHeight,
            [&](GrowingTextViewDelegate& d) { d.growingTextViewDidChangeHeight(*this, height); });
    } else {
        // Still laid out: a change of width or inset moves the inner view and the placeholder even
        // when the height stays the same.
        layoutSubviews();
    }
    m_textView->setScrollEnabled(overflows);
    const CGFloat bottom =
        std::max<CGFloat>(0, m_textView->contentSize().height - m_textView->bounds().size.height);
    // When overflowing, the offset is the content height less the visible height (never below 0),
    // which keeps the last line in sight; otherwise the offset returns to the top. Content 120
    // tall in a view 76 tall scrolls to 44.
    m_textView->setContentOffset(CGPointMake(0, overflows ? bottom : 0));
}

void GrowingTextView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect inner = CGRectMake(
        m_contentInset.left, m_contentInset.top,
        std::max<CGFloat>(0, bounds().size.width - m_contentInset.left - m_contentInset.right),
        std::max<CGFloat>(0, bounds().size.height - m_contentInset.top - m_contentInset.bottom));
    // Fills this view less the content inset, never negative in width or height.
    m_textView->setFrame(inner);
    const UIEdgeInsets container = m_textView->textContainerInset();
    // The label sits where the first line of text starts. It is inset by the container inset and
    // the line fragment padding, is one line tall, and is narrower by the padding on both sides.
    m_placeholderLabel->setFrame(
        CGRectMake(inner.origin.x + container.left + UITextView::kLineFragmentPadding,
                   inner.origin.y + container.top,
                   std::max<CGFloat>(0, inner.size.width - 2 * UITextView::kLineFragmentPadding),
                   m_textView->font()->lineHeight()));
    // Visibility is set here, so changes to the placeholder or the text show once layout runs.
    m_placeholderLabel->setHidden(!isPlaceholderShown());
}
