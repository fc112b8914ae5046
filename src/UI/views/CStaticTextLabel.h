#pragma once
// A label that reports taps on it to its delegate; a link-like label says so by its click
// type.
//
// With an attributed string the label lays the string out and draws it itself, line by
// line: lines stack with the line-spacing adjustment of the paragraph style at the
// string's first character, a text taller than the label ends its last visible line with
// "……", and ranges that carry the link-section attribute (its value the UIColor that fills
// the section while it is pressed) report taps of their own. Without one it is an ordinary
// label whose tap can play a short "pressed" animation first (click type 1).

#include <cstdint>
#include <memory>
#include <string>

#include "NSAttributedString.h"
#include "NSRange.h"
#include "OptionalMethods.h"
#include "UILabel.h"
#include "UITouch.h"

class CStaticTextLabel;

// The attribute that marks a link section; its value is the section's pressed fill colour.
inline constexpr const char* CustomAttributeStringKeyLinkSection =
    "CustomAttributeStringKeyLinkSection";

// Measures an attributed string the way the label lays it out.
class NSAttributedStringCaleSize {
public:
    // Laid out within (0, 0, width, height): the widest line and the sum of the line
    // heights (ascent + descent, no leading) plus the line-spacing adjustment between
    // lines, both rounded up, the height plus 1. An empty string measures (0, 1).
    static CGSize attributedStringSize(const NSAttributedString& text, CGSize constraint);
    // The line-spacing adjustment of the paragraph style at the first character; 0 when
    // there is none.
    static CGFloat lineSpacingAdjustment(const NSAttributedString& text);
};

enum class CStaticTextLabelDelegateOp { Click, LinkSectionClick };

class CStaticTextLabelDelegate : public OptionalMethods<CStaticTextLabelDelegateOp> {
public:
    // A tap ended inside the label outside any link section.
    virtual void staticTextLabelClick(CStaticTextLabel& /*label*/) {}
    // A tap that began on a link section ended inside the label.
    virtual void staticTextLabelLinkSectionClick(CStaticTextLabel& /*label*/,
                                                 NSRange /*sectionRange*/,
                                                 const std::string& /*text*/) {}
};

class CStaticTextLabel : public UILabel {
public:
    static constexpr int32_t kClickTypeLink = 1;
    // Each of the three steps of the pressed animation.
    static constexpr double kPressStepDuration = 0.2;
    // The truncated line stops this far short of the label's width.
    static constexpr CGFloat kTruncationMargin = 10;

    explicit CStaticTextLabel(CGRect frame = CGRect{});
    ~CStaticTextLabel() override;
    std::string className() const override { return "CStaticTextLabel"; }

    std::weak_ptr<CStaticTextLabelDelegate> delegate() const { return m_delegate; }
    // Not kept alive by the label; turns user interaction on.
    void setDelegate(std::weak_ptr<CStaticTextLabelDelegate> delegate);
    // 0: a tap outside link sections is reported at once; 1: after the pressed animation;
    // other values: such taps are ignored.
    int32_t clicktype() const { return m_clicktype; }
    void setClicktype(int32_t type) { m_clicktype = type; }

    const std::shared_ptr<NSAttributedString>& attributedString() const {
        return _attributedString;
    }
    // Redraws; none makes it an ordinary label again.
    void setAttributedString(std::shared_ptr<NSAttributedString> text);

    const std::string& szTag() const { return m_szTag; }
    void setSzTag(std::string tag) { m_szTag = std::move(tag); }

    // The attributed string measured at the label's width without a height limit; zero
    // without a string.
    CGSize attributedStringSize() const;
    CGSize attributedStringSize(CGSize constraint) const;
    // With an attributed string its measured size (the argument is not used).
    CGSize sizeThatFits(CGSize size) const override;

    // The index of the first character of the glyph run under the point (bounds space), or
    // NSNotFound.
    size_t characterIndexAtPoint(CGPoint point) const;
    // The link section holding the index, or (NSNotFound, 0).
    NSRange linkAtCharacterIndex(size_t index) const;
    // The link section being pressed now (location NSNotFound when none).
    NSRange touchedSection() const { return _touchstringrange; }
    // The phase recorded when a touch began on a link section; Ended when none is pressed.
    UITouchPhase touchPhase() const { return _touchphase; }

    void drawRect(CGRect rect) override;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    // A touch lifted inside the label is a tap.
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    void resizeSubviewsWithOldSize(CGSize oldSize) override;

private:
    void drawAttributedString(CGRect rect);
    void clearTouchedSection();
    void reportClick();
    void playPressedAnimation();

    int32_t m_clicktype = 0;
    std::weak_ptr<CStaticTextLabelDelegate> m_delegate;
    std::shared_ptr<NSAttributedString> _attributedString;
    UITouchPhase _touchphase = UITouchPhase::Ended;
    NSRange _touchstringrange;
    std::string m_szTag;
};
