/*
 * Builds a segmented control from CSegmentedControlItem subviews and keeps their states in step
 * with two indices, the selected segment and the touched one. Text segments are laid out by one
 * visual format that chains equal widths; image segments by multipliers on the control's centre
 * and width. A touch maps to an index by dividing its x by the first segment's width, after a
 * layout pass. Non-momentary controls track the touched segment and select on lift, while
 * momentary ones select on touch-down and flash the segment.
 */
#include "CSegmentedControl.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "CGContext.h"
#include "NSLayoutConstraint.h"
#include "NSStringExtend.h"
#include "UIColorExtend.h"
#include "UIGraphics.h"
#include "UITouch.h"
#include "UIViewExtend.h"

CSegmentedControl::CSegmentedControl(CGRect frame)
    : UIControl(frame),
      m_renderColor(UIColorExtend::colorWithHex(kDefaultRenderColor)),
      m_selectedColor(UIColor::whiteColor()),
      m_font(UIFont::systemFontOfSize(kFontSize)) {
    // Clear and clipped, so the layer's rounded corners cut off the square fill of an end segment
    // when it is selected.
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    setClipsToBounds(true);
    applyBorder();
}

CSegmentedControl::CSegmentedControl(const std::vector<std::string>& titles)
    : CSegmentedControl(CGRectMake(0, 0, kInitialSegmentWidth * static_cast<CGFloat>(titles.size()),
                                   kDefaultHeight)) {
    CGFloat widest = 0;
    std::map<std::string, UIView*> views;
    std::string format;
    for (size_t i = 0; i < titles.size(); ++i) {
        widest = std::max(widest, NSStringExtend::stringSizeWithFont(titles[i], m_font).width);
        auto item = std::make_shared<CSegmentedControlItem>(CGRect{}, titles[i]);
        appendItem(item);
        addConstraint(NSLayoutConstraint::constraintWithItem(item.get(), NSLayoutAttribute::Height,
                                                             NSLayoutRelation::Equal, this,
                                                             NSLayoutAttribute::Height, 1, 0));
        addConstraint(NSLayoutConstraint::constraintWithItem(item.get(), NSLayoutAttribute::Top,
                                                             NSLayoutRelation::Equal, this,
                                                             NSLayoutAttribute::Top, 1, 0));
        // The names item0, item1, … feed the visual format. Three titles give
        // "|[item0][item1(==item0)][item2(==item0)]|" and one gives "|[item0]|", so the items fill
        // the width edge to edge in equal parts.
        const std::string name = "item" + std::to_string(i);
        views[name] = item.get();
        format += i == 0 ? "|[item0]" : "[" + name + "(==item0)]";
        if (i + 1 == titles.size()) format += "|";
    }
    if (!format.empty())
        addConstraints(NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views));
    // Each segment gets the widest title plus kTitlePadding: titles 30, 46 and 38 wide give 66 per
    // segment and 198 in all. No titles give width 0.
    const CGFloat unit = titles.empty() ? kTitlePadding : widest + kTitlePadding;
    UIViewExtend::setWidth(this, unit * static_cast<CGFloat>(titles.size()));
}

CSegmentedControl::CSegmentedControl(const std::vector<std::shared_ptr<UIImage>>& images)
    : CSegmentedControl(CGRectMake(0, 0, kInitialSegmentWidth * static_cast<CGFloat>(images.size()),
                                   kDefaultHeight)) {
    // n is a CGFloat so that 1 / n below is a fraction, not an integer division that would give 0.
    const CGFloat n = static_cast<CGFloat>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        auto item = std::make_shared<CSegmentedControlItem>(CGRect{}, images[i]);
        appendItem(item);
        UIView* it = item.get();
        addConstraint(NSLayoutConstraint::constraintWithItem(it, NSLayoutAttribute::CenterY,
                                                             NSLayoutRelation::Equal, this,
                                                             NSLayoutAttribute::CenterY, 1, 0));
        // Item i's centre is the control's centre times (2i + 1) / n. With 3 images the
        // multipliers are 1/3, 1 and 5/3, and each item is a third as wide, so the three tile the
        // control.
        addConstraint(NSLayoutConstraint::constraintWithItem(
            it, NSLayoutAttribute::CenterX, NSLayoutRelation::Equal, this,
            NSLayoutAttribute::CenterX, (2.0 * static_cast<CGFloat>(i) + 1) / n, 0));
        addConstraint(NSLayoutConstraint::constraintWithItem(it, NSLayoutAttribute::Width,
                                                             NSLayoutRelation::Equal, this,
                                                             NSLayoutAttribute::Width, 1 / n, 0));
        addConstraint(NSLayoutConstraint::constraintWithItem(it, NSLayoutAttribute::Height,
                                                             NSLayoutRelation::Equal, this,
                                                             NSLayoutAttribute::Height, 1, 0));
    }
}

// New items take the control's current colours and font. Their position in m_items is the index
// that touch mapping and selection use.
void CSegmentedControl::appendItem(std::shared_ptr<CSegmentedControlItem> item) {
    item->setRenderColor(m_renderColor);
    item->setSelectedColor(m_selectedColor);
    item->setFont(m_font);
    addSubview(item);
    m_items.push_back(std::move(item));
}

void CSegmentedControl::applyBorder() {
    layer()->setBorderWidth(m_boarderSize);
    layer()->setBorderColor(m_renderColor->cgColor());
    layer()->setCornerRadius(m_cornerRadius);
}

void CSegmentedControl::setRenderColor(std::shared_ptr<UIColor> color) {
    // A null colour falls back to the default. The border, every item and the separators (redrawn
    // by setNeedsDisplay) take the new colour.
    m_renderColor = color ? std::move(color) : UIColorExtend::colorWithHex(kDefaultRenderColor);
    applyBorder();
    for (auto& item : m_items) item->setRenderColor(m_renderColor);
    setNeedsDisplay();
}

void CSegmentedControl::setSelectedColor(std::shared_ptr<UIColor> color) {
    m_selectedColor = color ? std::move(color) : UIColor::whiteColor();
    for (auto& item : m_items) item->setSelectedColor(m_selectedColor);
    setNeedsDisplay();
}

void CSegmentedControl::setBoarderSize(CGFloat size) {
    m_boarderSize = size;
    applyBorder();
    setNeedsDisplay();
}

void CSegmentedControl::setCornerRadius(CGFloat radius) {
    m_cornerRadius = radius;
    applyBorder();
    setNeedsDisplay();
}

void CSegmentedControl::setFont(std::shared_ptr<UIFont> font) {
    if (!font) return;
    m_font = std::move(font);
    for (auto& item : m_items) item->setFont(m_font);
}

CGFloat CSegmentedControl::segmentW() const {
    // Reads the first item's laid-out frame, so it is 0 before the first layout pass;
    // indexOfTouches lays out first for this reason.
    return m_items.empty() ? 0 : m_items.front()->frame().size.width;
}

int CSegmentedControl::tpuchPointToIndex(CGPoint point) const {
    const CGFloat width = segmentW();
    // The negated test also rejects a NaN width. With three segments 60 wide: x = 130 gives
    // trunc(2.17) = 2, x = −10 gives −0 and is clamped to 0, and x = 500 gives 8 and is clamped to
    // 2.
    if (m_items.empty() || !(width > 0)) return -1;
    const double k = std::trunc(point.x / width);
    const double last = static_cast<double>(m_items.size() - 1);
    return static_cast<int>(std::clamp(k, 0.0, last));
}

void CSegmentedControl::setTouchedSegmentIndex(int index) {
    // Returns before storing when there are no items, so the touched index then stays as it was.
    if (index == m_touchedSegmentIndex || m_items.empty()) return;
    const int count = static_cast<int>(m_items.size());
    const int old = m_touchedSegmentIndex;
    // Selected segments are never switched to normal or touched here, which keeps the selection's
    // look under the finger.
    if (old >= 0 && old < count && m_items[old]->state() != SegmentItemStateSelected)
        m_items[old]->setState(SegmentItemStateNormal);
    if (index >= 0 && index < count && m_items[index]->state() != SegmentItemStateSelected)
        m_items[index]->setState(SegmentItemStateTouched);
    m_touchedSegmentIndex = index;
}

void CSegmentedControl::setSelectedSegmentIndex(int index) {
    setSelectedSegmentIndex(index, false);
}

void CSegmentedControl::flashItem(const std::shared_ptr<CSegmentedControlItem>& item,
                                  bool animated) {
    if (!animated) {
        item->setState(SegmentItemStateNormal);
        return;
    }
    // The first block holds the item strongly. The completion and the second animation hold it
    // weakly, so they skip a segment that has been released by then.
    std::weak_ptr<CSegmentedControlItem> weak = item;
    // Every flash that ends takes the segment back to normal.
    UIView::animateWithDuration(
        kAnimationDuration, [item] { item->setState(SegmentItemStateSelected); },
        [weak](bool) {
            if (!weak.lock()) return;
            UIView::animateWithDuration(kAnimationDuration, [weak] {
                if (auto again = weak.lock()) again->setState(SegmentItemStateNormal);
            });
        });
}

void CSegmentedControl::setSelectedSegmentIndex(int index, bool animated) {
    const int count = static_cast<int>(m_items.size());
    if (index < -1 || index >= count) return;
    const int old = m_selectedSegmentIndex;
    // A momentary control never leaves a segment filled: it flashes the chosen one (nothing for
    // −1). It still records the index below, which separatorLines ignores for momentary controls.
    if (m_momentary) {
        if (index >= 0) flashItem(m_items[index], animated);
    } else if (index != old) {
        // Clears the old segment, if any, then fills the new one; with index −1 only the clearing
        // happens.
        auto change = [this, old, index] {
            if (old >= 0 && old < static_cast<int>(m_items.size()))
                m_items[old]->setState(SegmentItemStateNormal);
            if (index >= 0) m_items[index]->setState(SegmentItemStateSelected);
        };
        if (animated) {
            UIView::animateWithDuration(kAnimationDuration, change);
        } else {
            change();
        }
    }
    m_selectedSegmentIndex = index;
    setNeedsDisplay();
    if (m_momentary || index != old) sendActionsForControlEvents(UIControlEventValueChanged);
}

std::vector<std::pair<CGPoint, CGPoint>> CSegmentedControl::separatorLines() const {
    std::vector<std::pair<CGPoint, CGPoint>> lines;
    const size_t n = m_items.size();
    if (n < 2) return lines;
    const CGFloat width = segmentW();
    const CGFloat height = bounds().size.height;
    for (size_t i = 1; i < n; ++i) {
        const int at = static_cast<int>(i);
        // The selected segment is filled to its edges: no line on either side of it.
        if (!m_momentary && m_selectedSegmentIndex >= 0 &&
            (at == m_selectedSegmentIndex || at == m_selectedSegmentIndex + 1))
            continue;
        // Inner edge i lies at i segment widths. With 4 segments 50 wide and segment 1 selected,
        // edges 1 and 2 (x = 50, 100) are skipped and only x = 150 is drawn.
        const CGFloat x = width * static_cast<CGFloat>(i);
        lines.emplace_back(CGPoint{x, 0}, CGPoint{x, height});
    }
    return lines;
}

void CSegmentedControl::drawRect(CGRect /*rect*/) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    const auto lines = separatorLines();
    if (lines.empty()) return;
    // All lines go into one path stroked once, at separatorLineWidth, which is the border width
    // unless a subclass overrides it.
    context->setLineWidth(separatorLineWidth());
    context->setStrokeColorWithColor(*m_renderColor);
    context->setFillColorWithColor(*m_renderColor);
    for (const auto& [from, to] : lines) {
        context->moveToPoint(from.x, from.y);
        context->addLineToPoint(to.x, to.y);
    }
    context->strokePath();
}

int CSegmentedControl::indexOfTouches(const UITouchSet& touches) {
    if (touches.empty() || !touches.front()) return -1;
    // The segments' widths must be those on screen before a point is mapped.
    layoutIfNeeded();
    return tpuchPointToIndex(touches.front()->locationInView(this));
}

void CSegmentedControl::touchesBegan(const UITouchSet& touches, UIEvent* /*event*/) {
    const int index = indexOfTouches(touches);
    if (m_momentary) {
        // A touch on no segment (none, or none laid out yet) selects nothing.
        if (index >= 0) setSelectedSegmentIndex(index);
    } else {
        setTouchedSegmentIndex(index);
    }
}

void CSegmentedControl::touchesMoved(const UITouchSet& touches, UIEvent* /*event*/) {
    if (m_momentary) return;
    setTouchedSegmentIndex(indexOfTouches(touches));
}

void CSegmentedControl::touchesEnded(const UITouchSet& touches, UIEvent* /*event*/) {
    if (m_momentary) return;
    const int index = indexOfTouches(touches);
    // Selection happens before the touched index is cleared, and clearing leaves the newly
    // selected segment alone because setTouchedSegmentIndex skips selected items. A lift on no
    // segment only clears the touched look.
    if (index >= 0) setSelectedSegmentIndex(index);
    setTouchedSegmentIndex(-1);
}

void CSegmentedControl::touchesCancelled(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    if (m_momentary) return;
    setTouchedSegmentIndex(-1);
}
