/*
 * Lays out, measures, draws and hit-tests an attributed string for a tappable label, and turns
 * touches into click or link-section reports to a weakly held delegate. One layout helper frames
 * the string in a rectangle and serves measuring, hit testing and drawing. All three stack lines
 * by ascent plus descent plus the paragraph's spacing adjustment, using only the first line
 * origin's y. A touch that begins on a link section records the section and phase, and a move or
 * cancel clears them. touchesEnded then chooses between a section report, a plain click, or the
 * pressed animation that ends in a click.
 */
#include "CStaticTextLabel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CGContext.h"
#include "CGPath.h"
#include "CTFrame.h"
#include "CTFramesetter.h"
#include "CTLine.h"
#include "CTParagraphStyle.h"
#include "CTRun.h"
#include "NSStringExtend.h"
#include "UIBezierPath.h"
#include "UIGraphics.h"

namespace {

// A new framesetter and frame are built on each call and nothing is cached, so every measure, hit
// test and draw lays the text out again.
CTFrameRef staticTextLabelLayout(const NSAttributedString& text, CGRect rect) {
    CGPath path;
    path.addRect(rect);
    return CTFramesetter::createWithAttributedString(text)->createFrame({0, 0}, path);
}

// The largest ascent + descent among the runs.
CGFloat staticTextLabelLineHeight(const CTLine& line) {
    // A line with no runs measures 0.
    CGFloat height = 0;
    for (const auto& run : line.glyphRuns()) {
        CGFloat ascent = 0, descent = 0;
        run->typographicBounds({0, 0}, &ascent, &descent, nullptr);
        height = std::max(height, ascent + descent);
    }
    return height;
}

}  // namespace

CGFloat NSAttributedStringCaleSize::lineSpacingAdjustment(const NSAttributedString& text) {
    // An empty string has no first character to read a style from.
    if (text.length() == 0) return 0;
    auto style =
        text.attributeAtIndex(kCTParagraphStyleAttributeName, 0).objectAs<CTParagraphStyle>();
    if (!style) return 0;
    return style->valueForSpecifier(CTParagraphStyleSpecifier::LineSpacingAdjustment).value_or(0);
}

CGSize NSAttributedStringCaleSize::attributedStringSize(const NSAttributedString& text,
                                                        CGSize constraint) {
    const auto frame =
        staticTextLabelLayout(text, CGRectMake(0, 0, constraint.width, constraint.height));
    CGFloat width = 0, height = 0;
    for (const auto& line : frame->lines()) {
        CGFloat lineWidth = 0;
        for (const auto& run : line->glyphRuns()) lineWidth += run->width();
        width = std::max(width, lineWidth);
        height += staticTextLabelLineHeight(*line);
    }
    if (!frame->lines().empty())
        height += (frame->lines().size() - 1) * lineSpacingAdjustment(text);
    return CGSizeMake(std::ceil(width), std::ceil(height) + 1);
}

CStaticTextLabel::CStaticTextLabel(CGRect frame) : UILabel(frame) {
    setBackgroundColor(UIColor::clearColor());
}

CStaticTextLabel::~CStaticTextLabel() = default;

void CStaticTextLabel::setDelegate(std::weak_ptr<CStaticTextLabelDelegate> delegate) {
    m_delegate = std::move(delegate);
    setUserInteractionEnabled(true);
}

void CStaticTextLabel::setAttributedString(std::shared_ptr<NSAttributedString> text) {
    _attributedString = std::move(text);
    setNeedsDisplay();
}

CGSize CStaticTextLabel::attributedStringSize() const {
    // An unlimited height means no line is dropped for lack of vertical room.
    return attributedStringSize(CGSizeMake(bounds().size.width, CGFLOAT_MAX));
}

CGSize CStaticTextLabel::attributedStringSize(CGSize constraint) const {
    if (!_attributedString) return CGSizeZero;
    return NSAttributedStringCaleSize::attributedStringSize(*_attributedString, constraint);
}

CGSize CStaticTextLabel::sizeThatFits(CGSize size) const {
    if (_attributedString) return attributedStringSize();
    return UILabel::sizeThatFits(size);
}

void CStaticTextLabel::resizeSubviewsWithOldSize(CGSize oldSize) {
    UILabel::resizeSubviewsWithOldSize(oldSize);
    // The lines are laid out at the label's size.
    if (_attributedString) setNeedsDisplay();
}

size_t CStaticTextLabel::characterIndexAtPoint(CGPoint point) const {
    if (!_attributedString) return NSNotFound;
    const CGRect b = bounds();
    // Hit testing lays out at twice the label's height, so lines just below the visible area are
    // still laid out. Subtracting the touch y from twice the height flips it into the layout's
    // bottom-up space.
    const auto frame = staticTextLabelLayout(
        *_attributedString, CGRectMake(b.origin.x, b.origin.y, b.size.width, 2 * b.size.height));
    const CGFloat spacing = NSAttributedStringCaleSize::lineSpacingAdjustment(*_attributedString);
    const auto origins = frame->lineOrigins();
    const CGFloat touchY = 2 * b.size.height - point.y;
    // Later lines step down by measured height plus spacing, as in drawAttributedString, so hits
    // land where the glyphs were drawn.
    CGFloat penY = origins.empty() ? 0 : origins.front().y;
    for (size_t i = 0; i < frame->lines().size(); ++i) {
        const CTLine& line = *frame->lines()[i];
        for (const auto& run : line.glyphRuns()) {
            CGFloat ascent = 0, descent = 0;
            const CGFloat width = run->typographicBounds({0, 0}, &ascent, &descent, nullptr);
            // Runs are placed by their line's origin, as they are drawn, so that centred and
            // right-aligned links are hit where they show.
            const CGFloat x = origins[i].x + run->x();
            // A run is hit when the flipped y lies between baseline − descent and baseline +
            // ascent and x lies within the run. The first hit in line order wins; a point in a gap
            // between runs finds nothing.
            if (penY - descent <= touchY && touchY <= penY + ascent && x <= point.x &&
                point.x <= x + width)
                return run->stringRange().location;
        }
        penY -= staticTextLabelLineHeight(line) + spacing;
    }
    return NSNotFound;
}

NSRange CStaticTextLabel::linkAtCharacterIndex(size_t index) const {
    NSRange found{static_cast<size_t>(NSNotFound), 0};
    if (!_attributedString || _attributedString->length() == 0) return found;
    // Ranges with a nil value are ignored, and enumeration stops at the first range holding the
    // index. An NSNotFound index matches none because no range reaches it.
    _attributedString->enumerateAttribute(CustomAttributeStringKeyLinkSection,
                                          {0, _attributedString->length()}, 0,
                                          [&](const Value& value, NSRange range, bool& stop) {
                                              if (value.isNil()) return;
                                              if (range.location <= index && index < range.end()) {
                                                  found = range;
                                                  stop = true;
                                              }
                                          });
    return found;
}

void CStaticTextLabel::drawRect(CGRect rect) {
    if (!_attributedString) {
        UILabel::drawRect(rect);
        return;
    }
    drawAttributedString(rect);
}

void CStaticTextLabel::drawAttributedString(CGRect rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    const NSAttributedString& text = *_attributedString;
    const CGFloat w = rect.size.width, h = rect.size.height;
    // Saving and restoring the state keeps the flip and colour changes from leaking into later
    // drawing in the same context.
    context->saveGState();
    // Lines are laid out three label heights tall, so that those below the label are laid
    // out too and the last visible one knows it is not the text's last.
    context->translateCTM(0, 3 * h);
    // For a 40-point label the translation is 120, so after the flip layout y 120 lands at the
    // view's top and layout y 80 at its bottom.
    context->scaleCTM(1, -1);
    context->setFillColor(textColor()->cgColor());
    const auto frame =
        staticTextLabelLayout(text, CGRectMake(rect.origin.x, rect.origin.y, w, 3 * h));
    const CGFloat spacing = NSAttributedStringCaleSize::lineSpacingAdjustment(text);
    const auto& lines = frame->lines();
    const auto origins = frame->lineOrigins();
    CGFloat penY = origins.empty() ? 0 : origins.front().y;
    CGFloat used = 0;
    bool truncated = false;
    for (size_t i = 0; i < lines.size() && !truncated; ++i) {
        const CTLine& line = *lines[i];
        const CGPoint origin = origins[i];
        // The pressed link section's fill.
        if (_touchphase == UITouchPhase::Began && _touchstringrange.found()) {
            std::shared_ptr<UIColor> fill;
            CGFloat left = std::numeric_limits<CGFloat>::max(), width = 0, height = 0,
                    bottom = penY;
            bool measured = false;
            for (const auto& run : line.glyphRuns()) {
                const size_t first = run->stringRange().location;
                // A run belongs to the section when its first character lies inside the range, and
                // runs without a colour value are skipped. Widths add up over the matching runs on
                // this line, the left edge is the smallest run start, the bottom comes from the
                // last matching run's descent, and the height is the tallest run's.
                if (first < _touchstringrange.location || first >= _touchstringrange.end())
                    continue;
                auto color =
                    run->attributes().get(CustomAttributeStringKeyLinkSection).objectAs<UIColor>();
                if (!color) continue;
                fill = color;
                CGFloat ascent = 0, descent = 0;
                width += run->typographicBounds({0, 0}, &ascent, &descent, nullptr);
                left = std::min(left, line.offsetForStringIndex(first) + origin.x);
                bottom = penY - descent;
                height = std::max(height, ascent + descent);
                measured = true;
            }
            if (fill && measured) {
                context->setFillColor(fill->cgColor());
                // The corner radius is 2. The text colour is set again afterwards so the glyphs
                // that follow are not drawn in the fill colour.
                UIBezierPath::bezierPathWithRoundedRect(CGRectMake(left, bottom, width, height), 2)
                    ->fill();
                context->setFillColor(textColor()->cgColor());
            }
        }
        CGFloat lineHeight = 0;
        bool firstRun = true;
        for (const auto& run : line.glyphRuns()) {
            CGFloat ascent = 0, descent = 0;
            run->typographicBounds({0, 0}, &ascent, &descent, nullptr);
            lineHeight = std::max(lineHeight, ascent + descent);
            // This test runs at a line's first run, and only on a line that has another after it.
            // With h 40, 36 used, a 14-point first run and spacing 2, 36 + 14 + 2 > 40, so this
            // line is drawn cut and drawing stops.
            if (firstRun && lines.size() >= 2 && i + 1 < lines.size() &&
                used + lineHeight + spacing > h) {
                // The last line that shows: its characters in one attribute set, ending in
                // "……" within the width less the margin.
                Dictionary merged;
                const NSRange range = line.stringRange();
                text.enumerateAttributes(range, 0,
                                         [&](const Dictionary& attributes, NSRange, bool&) {
                                             for (const auto& [key, value] : attributes)
                                                 merged.set(key, value);
                                         });
                const auto substring = text.attributedSubstringFromRange(range);
                const auto whole = CTLine::createWithAttributedString(
                    NSAttributedString(substring->string(), merged));
                const auto token =
                    CTLine::createWithAttributedString(NSAttributedString("……", merged));
                // If no truncated line is made, nothing is drawn for this line, yet drawing still
                // stops here.
                if (auto cut = whole->createTruncatedLine(w - kTruncationMargin,
                                                          CTLineTruncationType::End, token.get())) {
                    context->setTextPosition(origin.x, penY);
                    cut->draw(*context);
                }
                truncated = true;
                break;
            }
            firstRun = false;
            context->setTextPosition(origin.x, penY);
            run->draw(*context);
        }
        // used tracks height from the top for the overflow test; penY moves the baseline down by
        // the same amount in bottom-up space.
        used += lineHeight + spacing;
        penY -= lineHeight + spacing;
    }
    context->restoreGState();
}

void CStaticTextLabel::clearTouchedSection() {
    _touchstringrange = NSRange{};
    if (_attributedString) setNeedsDisplay();
}

void CStaticTextLabel::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UILabel::touchesBegan(touches, event);
    // Each touch starts with no section and phase Ended, so a touch that misses every section is
    // later treated as a plain tap.
    _touchstringrange = NSRange{};
    _touchphase = UITouchPhase::Ended;
    if (!_attributedString || touches.empty()) return;
    const CGPoint point = touches.front()->locationInView(this);
    if (!pointInside(point, event)) return;
    const NSRange section = linkAtCharacterIndex(characterIndexAtPoint(point));
    if (!section.found()) return;
    // The touch's own phase is stored; drawAttributedString shows the fill only while it is Began.
    _touchphase = touches.front()->phase();
    _touchstringrange = section;
    setNeedsDisplay();
}

void CStaticTextLabel::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    UILabel::touchesMoved(touches, event);
    // A finger that moves off a pressed link section lets go of it: the lift is no tap.
    if (_touchphase == UITouchPhase::Began) _touchphase = UITouchPhase::Moved;
    // A touch that began off any section keeps phase Ended here, so lifting it inside the label
    // still clicks.
    clearTouchedSection();
}

void CStaticTextLabel::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    UILabel::touchesCancelled(touches, event);
    _touchphase = UITouchPhase::Ended;
    clearTouchedSection();
}

void CStaticTextLabel::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UILabel::touchesEnded(touches, event);
    // The phase is read before the reset so that a section press that moved can be told apart from
    // a plain tap.
    const UITouchPhase phase = _touchphase;
    _touchphase = UITouchPhase::Ended;
    if (touches.empty() || !pointInside(touches.front()->locationInView(this), event)) {
        clearTouchedSection();
        return;
    }
    const NSRange section = _touchstringrange;
    // The fill is cleared before the delegate hears of the tap.
    clearTouchedSection();
    // The delegate may drop the label; it stays alive until the report is made.
    auto keep = weak_from_this().lock();
    if (section.found()) {
        // The delegate gets the section's plain characters along with its range.
        const auto characters = _attributedString->attributedSubstringFromRange(section)->string();
        sendOptional(m_delegate, CStaticTextLabelDelegateOp::LinkSectionClick,
                     [&](CStaticTextLabelDelegate& d) {
                         d.staticTextLabelLinkSectionClick(*this, section, characters);
                     });
        return;
    }
    if (phase == UITouchPhase::Moved) return;
    // Only click types 0 and 1 react to a tap outside sections; other values end here without a
    // report.
    if (m_clicktype == 0) {
        reportClick();
    } else if (m_clicktype == kClickTypeLink) {
        playPressedAnimation();
    }
}

void CStaticTextLabel::reportClick() {
    sendOptional(m_delegate, CStaticTextLabelDelegateOp::Click,
                 [&](CStaticTextLabelDelegate& d) { d.staticTextLabelClick(*this); });
}

void CStaticTextLabel::playPressedAnimation() {
    // Interaction stays off through the three steps so a second tap cannot start another
    // animation. It comes back on just before the click is reported.
    setUserInteractionEnabled(false);
    const CGRect b = bounds();
    // A copy of the plain text, as wide as the text in the label's font and as tall as the label,
    // is animated. It scales to 1.1, then to 0.9 in red, then back to normal size in dark grey
    // while the label itself turns the same grey.
    auto copy = std::make_shared<UILabel>(
        CGRectMake(b.origin.x, b.origin.y, NSStringExtend::stringSizeWithFont(text(), font()).width,
                   b.size.height));
    copy->setText(text());
    copy->setFont(font());
    copy->setTextColor(textColor());
    copy->setBackgroundColor(UIColor::clearColor());
    addSubview(copy);
    // The chain holds the label only weakly: a label released mid-animation gets no re-enable and
    // no report. Each step captures the copy until it is removed.
    std::weak_ptr<CStaticTextLabel> weak =
        std::static_pointer_cast<CStaticTextLabel>(shared_from_this());
    UIView::animateWithDuration(
        kPressStepDuration, [copy] { copy->setTransform(CGAffineTransformMakeScale(1.1, 1.1)); },
        [weak, copy](bool) {
            UIView::animateWithDuration(
                kPressStepDuration,
                [copy] {
                    copy->setTextColor(UIColor::redColor());
                    copy->setTransform(CGAffineTransformMakeScale(0.9, 0.9));
                },
                [weak, copy](bool) {
                    UIView::animateWithDuration(
                        kPressStepDuration,
                        [weak, copy] {
                            copy->setTransform(CGAffineTransformIdentity);
                            auto grey = UIColor::colorWithRed(0.2, 0.2, 0.2, 1);
                            copy->setTextColor(grey);
                            if (auto label = weak.lock()) label->setTextColor(grey);
                        },
                        [weak, copy](bool) {
                            copy->removeFromSuperview();
                            auto label = weak.lock();
                            if (!label) return;
                            label->setUserInteractionEnabled(true);
                            label->reportClick();
                        });
                });
        });
}
