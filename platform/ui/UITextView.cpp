/*
 * Implements a multi-line, scrollable text view: a wrapping label inside a scroll view, a caret,
 * and a selected range counted in UTF-16 units. Setters and edits call textChanged, which pushes
 * content and style to the label and sets the content size from the measured text height.
 * layoutSubviews places the label within the container inset and, while editing, the caret at the
 * selection's end. Keyboard input goes through replace, which asks the delegate, updates text and
 * selection, scrolls the insertion point into view, then tells the delegate and posts the change.
 * Editing follows first-responder status as in the text field, but sends no control events.
 */
#include "UITextView.h"

#include <algorithm>
#include <cmath>

#include "NotificationCenter.h"
#include "Text.h"
#include "TextCaret.h"
#include "TextMeasure.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UILabel.h"
#include "UINotifications.h"
#include "UITouch.h"

namespace {
// Also the fallback when setFont is given null.
constexpr CGFloat kDefaultFontSize = 12;
}

UITextView::UITextView(CGRect frame) : UIScrollView(frame) {
    m_font = UIFont::systemFontOfSize(kDefaultFontSize);
    m_textColor = UIColor::blackColor();
    m_label = std::make_shared<UILabel>();
    // Zero lines lets the label wrap over as many lines as the text needs.
    m_label->setNumberOfLines(0);
    m_label->setUserInteractionEnabled(false);
    addSubview(m_label);
    m_caret = std::make_shared<TextCaret>();
    addSubview(m_caret);
    // Even empty text measures one line, so the content size starts at one line plus the insets.
    textChanged();
}

UITextView::~UITextView() {
    if (isFirstResponder()) Keyboard::shared().inputEnded();
}

void UITextView::setText(std::string text) {
    m_text = std::move(text);
    const size_t end = text::utf16Length(m_text);
    // New text puts the insertion point at its end with nothing selected.
    m_selectedRange = NSMakeRange(end, 0);
    textChanged();
    if (m_editing) m_caret->restart();
}

void UITextView::setFont(std::shared_ptr<UIFont> font) {
    m_font = font ? std::move(font) : UIFont::systemFontOfSize(kDefaultFontSize);
    textChanged();
}

void UITextView::setTextColor(std::shared_ptr<UIColor> color) {
    m_textColor = color ? std::move(color) : UIColor::blackColor();
    textChanged();
}

void UITextView::setTextAlignment(NSTextAlignment alignment) {
    m_alignment = alignment;
    textChanged();
}

void UITextView::setSelectedRange(NSRange range) {
    const size_t length = text::utf16Length(m_text);
    // Both parts clamp to the text: with 5 units, {3, 10} becomes {3, 2} and {9, 1} becomes {5,
    // 0}.
    const size_t location = std::min(range.location, length);
    m_selectedRange = NSMakeRange(location, std::min(range.length, length - location));
    // The caret moves with it.
    if (m_editing) setNeedsLayout();
}

void UITextView::setEditable(bool editable) {
    m_editable = editable;
    // Turning editing off while editing also tries to end editing.
    if (!editable && isFirstResponder()) resignFirstResponder();
}

void UITextView::setTextContainerInset(UIEdgeInsets insets) {
    m_textContainerInset = insets;
    textChanged();
}

CGFloat UITextView::heightOf(std::string_view text) const {
    // The wrapping width is the bounds width less both insets and the line fragment padding on
    // both sides, at least 1 so measuring never gets a zero or negative width.
    const CGFloat width =
        std::max<CGFloat>(1, bounds().size.width - m_textContainerInset.left -
                                 m_textContainerInset.right - 2 * kLineFragmentPadding);
    // An empty text and a text ending in a line break still show the line the insertion
    // point stands on.
    std::string measured(text);
    // The appended space makes the measure count the otherwise empty last line.
    if (measured.empty() || measured.back() == '\n') measured += ' ';
    const CGSize size = measureText(measured, *m_font, CGSizeMake(width, 1e9));
    // Never less than one line, even if measuring returns less.
    return std::max(size.height, m_font->lineHeight());
}

CGFloat UITextView::textHeight() const {
    return heightOf(m_text) + m_textContainerInset.top + m_textContainerInset.bottom;
}

void UITextView::textChanged() {
    m_label->setText(m_text);
    m_label->setFont(m_font);
    m_label->setTextColor(m_textColor);
    m_label->setTextAlignment(m_alignment);
    m_caret->setColor(m_textColor);
    // The content width follows the bounds width, so the text wraps instead of scrolling sideways.
    setContentSize(CGSizeMake(bounds().size.width, textHeight()));
    setNeedsLayout();
}

void UITextView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    const CGSize size = CGSizeMake(bounds().size.width, textHeight());
    // A width change rewraps the text, so the height is measured again here, and the content size
    // is set only when it differs.
    if (!(contentSize() == size)) setContentSize(size);
    m_label->setFrame(
        CGRectMake(m_textContainerInset.left + kLineFragmentPadding, m_textContainerInset.top,
                   std::max<CGFloat>(0, size.width - m_textContainerInset.left -
                                            m_textContainerInset.right - 2 * kLineFragmentPadding),
                   heightOf(m_text)));
    if (!m_editing) return;
    // The caret on the insertion point's line, as the label draws the lines.
    const CGRect text = m_label->frame();
    // placeInText indexes the UTF-8 text, so the selection's end is mapped from UTF-16 units to
    // bytes.
    const size_t index = text::byteOffsetOfUTF16Index(m_text, m_selectedRange.end());
    // Unlike the field, y is kept: the caret goes on the line holding the insertion point.
    const CGPoint at = TextCaret::placeInText(m_text, index, *m_font, text.size.width, m_alignment);
    // x stays between 0 and the label width minus the caret width.
    const CGFloat x =
        std::clamp(at.x, CGFloat(0), std::max<CGFloat>(0, text.size.width - TextCaret::kWidth));
    m_caret->setFrame(CGRectMake(std::round(text.origin.x + x), std::round(text.origin.y + at.y),
                                 TextCaret::kWidth, std::round(m_font->lineHeight())));
}

void UITextView::setHidden(bool hidden) {
    UIScrollView::setHidden(hidden);
    m_caret->update();
}

void UITextView::scrollRangeToVisible(NSRange range) {
    const size_t end = text::byteOffsetOfUTF16Index(m_text, range.end());
    const CGFloat bottom = heightOf(std::string_view(m_text).substr(0, end)) +
                           m_textContainerInset.top + m_textContainerInset.bottom;
    const CGFloat line = m_font->lineHeight();
    scrollRectToVisible(
        CGRectMake(0, std::max<CGFloat>(0, bottom - line - m_textContainerInset.bottom), 1,
                   line + m_textContainerInset.bottom),
        false);
}

bool UITextView::canResignFirstResponder() const {
    bool allowed = true;
    auto* self = const_cast<UITextView*>(this);
    sendOptional(m_delegate, UITextViewDelegateOp::ShouldEndEditing,
                 [&](UITextViewDelegate& d) { allowed = d.textViewShouldEndEditing(*self); });
    return allowed;
}

bool UITextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    // A delegate or action may let go of this view while told; it stays until done.
    const auto keep = weak_from_this().lock();
    bool allowed = true;
    sendOptional(m_delegate, UITextViewDelegateOp::ShouldBeginEditing,
                 [&](UITextViewDelegate& d) { allowed = d.textViewShouldBeginEditing(*this); });
    if (!allowed) return false;
    {
        Keyboard::Handover handover;
        if (!UIScrollView::becomeFirstResponder()) return false;
    }
    // No refresh here; setNeedsLayout places the caret now that m_editing is true.
    m_editing = true;
    m_caret->setActive(true);
    setNeedsLayout();
    sendOptional(m_delegate, UITextViewDelegateOp::DidBeginEditing,
                 [&](UITextViewDelegate& d) { d.textViewDidBeginEditing(*this); });
    NotificationCenter::defaultCenter().postNotificationName(
        UITextViewTextDidBeginEditingNotification, this);
    // Those told may have moved the focus on already; the keyboard serves whoever has it.
    if (isFirstResponder()) Keyboard::shared().inputBegan(m_inputAccessoryView);
    return true;
}

bool UITextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    // A delegate or action may let go of this view while told; it stays until done.
    const auto keep = weak_from_this().lock();
    // If the base class refuses, the view stays in editing and nothing is told.
    if (!UIScrollView::resignFirstResponder()) return false;
    m_editing = false;
    m_caret->setActive(false);
    sendOptional(m_delegate, UITextViewDelegateOp::DidEndEditing,
                 [&](UITextViewDelegate& d) { d.textViewDidEndEditing(*this); });
    NotificationCenter::defaultCenter().postNotificationName(
        UITextViewTextDidEndEditingNotification, this);
    // Unless those told moved the focus to another text input, which keeps the keyboard.
    if (!dynamic_cast<UIKeyInput*>(currentFirstResponder())) Keyboard::shared().inputEnded();
    return true;
}

void UITextView::insertText(const std::string& text) {
    m_caret->restart();
    // Typing replaces the whole selection, or inserts at the insertion point when the selection is
    // empty; "\n" is inserted as a line break.
    replace(m_selectedRange, text);
}

void UITextView::deleteBackward() {
    m_caret->restart();
    // A non-empty selection is deleted as a whole.
    if (m_selectedRange.length > 0) {
        replace(m_selectedRange, "");
        return;
    }
    // At the start there is nothing before the insertion point, and the delegate is not asked.
    if (m_selectedRange.location == 0) return;
    const std::u16string units = text::toUTF16(m_text);
    const size_t at = std::min(m_selectedRange.location, units.size());
    size_t length = 1;
    // A character outside the BMP goes as a whole.
    if (at >= 2 && units[at - 1] >= 0xDC00 && units[at - 1] <= 0xDFFF && units[at - 2] >= 0xD800 &&
        units[at - 2] <= 0xDBFF)
        length = 2;
    // A surrogate pair just before the insertion point is deleted as one character.
    replace(NSMakeRange(at - length, length), "");
}

void UITextView::replace(NSRange range, const std::string& replacement) {
    // A delegate or action may let go of this view while told; it stays until done.
    const auto keep = weak_from_this().lock();
    bool allowed = true;
    sendOptional(m_delegate, UITextViewDelegateOp::ShouldChangeText,
                 [&](UITextViewDelegate& d) { allowed = d.textView(*this, range, replacement); });
    // The delegate may have ended editing or changed the text while asked.
    if (!allowed || !isFirstResponder()) return;
    const size_t from = text::byteOffsetOfUTF16Index(m_text, range.location);
    const size_t to = text::byteOffsetOfUTF16Index(m_text, range.end());
    // The tail starts no earlier than `from`, so an end that maps before the start cannot repeat
    // text.
    m_text = m_text.substr(0, from) + replacement + m_text.substr(std::max(from, to));
    // The insertion point moves after the replacement: replacing {1, 1} in "abc" with "XY" gives
    // "aXYc" and {3, 0}.
    m_selectedRange = NSMakeRange(
        text::utf16Length(std::string_view(m_text).substr(0, from + replacement.size())), 0);
    // The content size is updated before scrolling, so a newly added line can be scrolled to.
    textChanged();
    // Typing goes on in sight: the insertion point's line scrolls into view (a new line past
    // the last one shown, say).
    scrollRangeToVisible(m_selectedRange);
    // The delegate hears the selection change first, then the text change; the notification is
    // posted last.
    sendOptional(m_delegate, UITextViewDelegateOp::DidChangeSelection,
                 [&](UITextViewDelegate& d) { d.textViewDidChangeSelection(*this); });
    sendOptional(m_delegate, UITextViewDelegateOp::DidChange,
                 [&](UITextViewDelegate& d) { d.textViewDidChange(*this); });
    NotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidChangeNotification,
                                                             this);
}

void UITextView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UIScrollView::touchesEnded(touches, event);
    // Any touch ending on an editable view that is not yet editing begins editing; the selection
    // does not move to the touch point.
    if (m_editable && !isFirstResponder()) becomeFirstResponder();
}
