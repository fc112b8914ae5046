/*
 * Builds a small red badge view in one of two shapes and keeps it pinned to a point of its
 * superview. The type setter sizes the frame and, for text, replaces the label. setText then
 * measures the label and widens the frame, and drawRect fills a red strip or dot into whatever
 * size results. layoutSubviews recomputes the centre from the alignment and the offset on every
 * pass. It remembers where it last placed the badge and which offset it used, so repeated passes
 * do not pile the offset up.
 */
#include "CBadgeView.h"

#include <algorithm>
#include <cmath>

#include "NSStringExtend.h"
#include "UIFont.h"
#include "UIGraphics.h"

namespace {
// Shared by the type setter, setText and drawRect: frame sizes, label font size and dot radius.
constexpr CGFloat kTextHeight = 20;
constexpr CGFloat kMinTextWidth = 20;
constexpr CGFloat kTextPadding = 9;
constexpr CGFloat kPointSide = 12;
constexpr CGFloat kPointRadius = 5;
constexpr CGFloat kFontSize = 11;
}  // namespace

// The frame starts empty. The type setter gives it its height (and its width for a dot), and
// setText gives a text badge its width.
CBadgeView::CBadgeView(unsigned badgeViewType) : UIView(CGRectZero) {
    setBackgroundColor(UIColor::clearColor());
    setBadgeViewType(badgeViewType);
}

std::shared_ptr<CBadgeView> CBadgeView::badgeViewWithBadgeViewType(unsigned type,
                                                                   UIView* parentView,
                                                                   unsigned alignment) {
    auto badge = std::make_shared<CBadgeView>(type);
    if (parentView) parentView->addSubview(badge);
    // Only stored here; the badge moves to the aligned point on its next layout.
    badge->setBadgeViewAlignment(alignment);
    return badge;
}

void CBadgeView::setBadgeViewType(unsigned type) {
    _badgeViewType = type;
    CGRect f = frame();
    if (type == CBadgeViewTypeText) {
        f.size.height = kTextHeight;
        setFrame(f);
        // Switching to text again drops the previous label before making a new one, so repeated
        // calls do not stack labels.
        if (_stringLabel) _stringLabel->removeFromSuperview();
        // The label starts 18 wide and 20 high at the badge's origin; setText replaces the width
        // with the measured text width.
        _stringLabel = std::make_shared<UILabel>(CGRectMake(0, 0, 18, kTextHeight));
        _stringLabel->setBackgroundColor(UIColor::clearColor());
        _stringLabel->setTextColor(UIColor::whiteColor());
        _stringLabel->setFont(UIFont::systemFontOfSize(kFontSize));
        _stringLabel->setTextAlignment(NSTextAlignment::Center);
        addSubview(_stringLabel);
    } else if (type == CBadgeViewTypePoint) {
        f.size = CGSizeMake(kPointSide, kPointSide);
        setFrame(f);
    }
    // drawRect picks the shape from the type, so the new type needs a redraw.
    setNeedsDisplay();
}

void CBadgeView::setText(const std::string& text) {
    if (_badgeViewType == CBadgeViewTypePoint) return;
    _text = text;
    // A badge of another kind has no label: its text measures nothing, and the badge still
    // takes the narrowest width.
    CGFloat labelWidth = 0;
    if (_stringLabel) {
        _stringLabel->setText(text);
        CGRect label = _stringLabel->frame();
        label.size.width = NSStringExtend::stringSizeWithFont(text, _stringLabel->font()).width;
        _stringLabel->setFrame(label);
        labelWidth = label.size.width;
    }
    CGRect f = frame();
    // Example: text measuring 15 wide gives max(15 + 9, 20) = 24; text 5 wide gives max(14, 20) =
    // 20.
    f.size.width = std::max(labelWidth + kTextPadding, kMinTextWidth);
    setFrame(f);
    if (_stringLabel) {
        // Centred across the new width; the label's vertical position is left as the type setter
        // made it.
        _stringLabel->setCenter(CGPointMake(f.size.width / 2, _stringLabel->center().y));
    }
    setNeedsDisplay();
    // Layout is requested so the alignment and offset are applied again to the changed width.
    setNeedsLayout();
}

void CBadgeView::setBadgeViewCenterOffset(CGPoint offset) {
    _badgeViewCenterOffset = offset;
    setNeedsLayout();
}

void CBadgeView::drawRect(CGRect rect) {
    UIView::drawRect(rect);
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    CGPath shape;
    if (_badgeViewType == CBadgeViewTypeText) {
        // The strip is inset 1 point, 18 high with radius 9, so its ends are semicircles. A
        // 24-wide rect gives a strip from x 1 to x 23; the width never drops below 18.
        shape.addRoundedRect(CGRectMake(1, 1, std::max(rect.size.width - 2, 18.0), 18), 9, 9);
    } else if (_badgeViewType == CBadgeViewTypePoint) {
        // A circle of radius 5 at the rect's centre, leaving 1 point free on each side of a 12 ×
        // 12 dot.
        shape.addArc(CGPointMake(rect.size.width / 2, rect.size.height / 2), kPointRadius, 0,
                     2 * M_PI, false);
        shape.closeSubpath();
    } else {
        // A badge of any other type draws nothing beyond the base view.
        return;
    }
    // The red fill is set between save and restore, so the context's fill colour is unchanged for
    // later drawing.
    context->saveGState();
    context->beginPath();
    context->addPath(shape);
    context->setFillColorWithColor(*UIColor::redColor());
    context->fillPath();
    context->restoreGState();
}

void CBadgeView::layoutSubviews() {
    UIView::layoutSubviews();
    CGPoint point = center();
    bool aligned = false;
    if (UIView* parent = superview()) {
        const CGRect pb = parent->bounds();
        if (_badgeViewAlignment == CBadgeViewAlignmentRightMiddle) {
            // On the parent's right edge at half its height, so the right half of the badge hangs
            // outside the parent.
            point = CGPointMake(pb.size.width, pb.size.height / 2);
            aligned = true;
        } else if (_badgeViewAlignment == CBadgeViewAlignmentTopRight) {
            point = CGPointMake(pb.size.width, 0);
            aligned = true;
        }
    }
    if (!aligned && _placedCenter && CGPointEqualToPoint(*_placedCenter, point)) {
        // Still where the last layout put it: its own place is that less the offset given
        // then, so laying out again does not carry it further each time.
        point = CGPointMake(point.x - _placedOffset.x, point.y - _placedOffset.y);
    }
    // Example: top-right on a 40-wide parent with offset (3, -2) gives centre (43, -2).
    const CGPoint placed =
        CGPointMake(point.x + _badgeViewCenterOffset.x, point.y + _badgeViewCenterOffset.y);
    setCenter(placed);
    // Remembered for the check above on the next pass.
    _placedCenter = placed;
    _placedOffset = _badgeViewCenterOffset;
}
