#pragma once
// A multi-line text input whose height follows its text between a minimum and a maximum
// number of lines; beyond the maximum the text scrolls inside (the inner view keeps its
// last line in sight).
//
// The input itself is a UITextView (`internalTextView`) filling the view less its content
// inset. When its content changes the growing view's height, the delegate hears
// will-change-height with the new height before the frame changes and did-change-height
// after; the origin stays where it is. The return key asks should-return: yes ends
// editing and types nothing, no types the line break. A placeholder shows while the text is
// empty.

#include <memory>
#include <string>

#include "NSRange.h"
#include "OptionalMethods.h"
#include "UITextField.h"
#include "UIView.h"

class UIColor;
class UIFont;
class UILabel;
class UITextView;
class GrowingTextView;

enum class GrowingTextViewDelegateOp {
    ShouldBeginEditing,
    ShouldEndEditing,
    DidBeginEditing,
    DidEndEditing,
    ShouldChangeText,
    DidChange,
    WillChangeHeight,
    DidChangeHeight,
    DidChangeSelection,
    ShouldReturn,
};

class GrowingTextViewDelegate : public OptionalMethods<GrowingTextViewDelegateOp> {
public:
    virtual bool growingTextViewShouldBeginEditing(GrowingTextView&) { return true; }
    virtual bool growingTextViewShouldEndEditing(GrowingTextView&) { return true; }
    virtual void growingTextViewDidBeginEditing(GrowingTextView&) {}
    virtual void growingTextViewDidEndEditing(GrowingTextView&) {}
    virtual bool growingTextView(GrowingTextView&, NSRange /*range*/,
                                 const std::string& /*replacementText*/) {
        return true;
    }
    virtual void growingTextViewDidChange(GrowingTextView&) {}
    // The new height of the whole view (content inset included).
    virtual void growingTextViewWillChangeHeight(GrowingTextView&, CGFloat /*height*/) {}
    virtual void growingTextViewDidChangeHeight(GrowingTextView&, CGFloat /*height*/) {}
    virtual void growingTextViewDidChangeSelection(GrowingTextView&) {}
    virtual bool growingTextViewShouldReturn(GrowingTextView&) { return true; }
};

class GrowingTextView : public UIView {
public:
    explicit GrowingTextView(CGRect frame = CGRect{});
    ~GrowingTextView() override;

    std::string className() const override { return "GrowingTextView"; }

    // 1 and 3 unless set. A maximum below the minimum is raised to it.
    int minNumberOfLines() const { return m_minLines; }
    void setMinNumberOfLines(int lines);
    int maxNumberOfLines() const { return m_maxLines; }
    void setMaxNumberOfLines(int lines);

    const std::string& text() const;
    // Sets the text of the inner view; the height follows (with the delegate told).
    void setText(std::string text);
    const std::shared_ptr<UIFont>& font() const;
    void setFont(std::shared_ptr<UIFont> font);
    UIReturnKeyType returnKeyType() const;
    void setReturnKeyType(UIReturnKeyType type);
    UIEdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(UIEdgeInsets insets);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder);
    bool isPlaceholderShown() const;

    UITextView& internalTextView() const { return *m_textView; }
    std::weak_ptr<GrowingTextViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<GrowingTextViewDelegate> d) { m_delegate = std::move(d); }

    // Forwarded to the inner view.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const;

    // The heights of the view at the line limits.
    CGFloat minHeight() const;
    CGFloat maxHeight() const;
    // Sets the height the text asks for now, telling the delegate when it changes.
    void refreshHeight();

    void layoutSubviews() override;

private:
    class Relay;
    friend class Relay;
    CGFloat heightForLines(int lines) const;

    int m_minLines = 1;
    int m_maxLines = 3;
    UIEdgeInsets m_contentInset;
    std::string m_placeholder;
    std::shared_ptr<UITextView> m_textView;
    std::shared_ptr<UILabel> m_placeholderLabel;
    std::shared_ptr<Relay> m_relay;
    std::weak_ptr<GrowingTextViewDelegate> m_delegate;
};
