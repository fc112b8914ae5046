/*
 * Draws a progress bar as two rounded fills: a grey track across the bounds and a coloured fill
 * over its left part, as long as the progress. trackRect centres a band of the style's height (2
 * or 9) vertically, fillRect scales its width by the progress, and drawRect paints both with the
 * set colours or the defaults. The style and progress setters redraw only on a change; the colour
 * setters always redraw.
 */
#include "UIProgressView.h"

#include <algorithm>
#include <cmath>

#include "CGContext.h"
#include "CGPath.h"
#include "UIColor.h"
#include "UIGraphics.h"

namespace {

constexpr CGFloat kProgressViewDefaultWidth = 150;

CGFloat progressViewBarHeight(UIProgressViewStyle style) {
    return style == UIProgressViewStyle::Bar ? 9 : 2;
}

}  // namespace

UIProgressView::UIProgressView(UIProgressViewStyle style) : m_style(style) {
    // Starts at the origin with the default width of 150 and the style's height.
    setFrame(CGRect{CGPointZero, sizeThatFits(CGSizeZero)});
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
}

void UIProgressView::setProgressViewStyle(UIProgressViewStyle style) {
    if (m_style == style) return;
    m_style = style;
    setNeedsDisplay();
}

void UIProgressView::setProgress(float progress) {
    // NaN (an unknown total divided out) counts as no progress.
    const float clamped = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
    if (clamped == m_progress) return;
    m_progress = clamped;
    setNeedsDisplay();
}

void UIProgressView::setProgress(float progress, bool) {
    setProgress(progress);
}

void UIProgressView::setProgressTintColor(std::shared_ptr<UIColor> color) {
    m_progressTintColor = std::move(color);
    setNeedsDisplay();
}

void UIProgressView::setTrackTintColor(std::shared_ptr<UIColor> color) {
    m_trackTintColor = std::move(color);
    setNeedsDisplay();
}

CGSize UIProgressView::sizeThatFits(CGSize size) const {
    return CGSizeMake(std::max(size.width, kProgressViewDefaultWidth),
                      progressViewBarHeight(m_style));
}

CGSize UIProgressView::intrinsicContentSize() const {
    return CGSizeMake(kProgressViewDefaultWidth, progressViewBarHeight(m_style));
}

CGRect UIProgressView::trackRect() const {
    const CGRect b = bounds();
    // A view shorter than the bar shrinks the band to fit; e.g. a view 20 points high with the
    // default style gets a 2-point band 9 points down.
    const CGFloat height = std::min(b.size.height, progressViewBarHeight(m_style));
    return CGRectMake(b.origin.x, b.origin.y + (b.size.height - height) / 2, b.size.width, height);
}

CGRect UIProgressView::fillRect() const {
    CGRect track = trackRect();
    // E.g. a 150-point track at progress 0.4 gives a 60-point fill.
    track.size.width = track.size.width * m_progress;
    return track;
}

void UIProgressView::drawRect(CGRect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    const CGRect track = trackRect();
    if (track.size.width <= 0 || track.size.height <= 0) return;
    const CGFloat radius = track.size.height / 2;
    auto paint = [&](CGRect rect, const std::shared_ptr<UIColor>& color) {
        // Zero progress draws no fill at all.
        if (rect.size.width <= 0) return;
        context->setFillColorWithColor(*color);
        CGPath path;
        // One radius is capped at half the rect's width, so a fill narrower than the bar is high
        // still gets a radius that fits it.
        path.addRoundedRect(rect, std::min(radius, rect.size.width / 2), radius);
        context->addPath(path);
        context->fillPath();
    };
    paint(track, m_trackTintColor ? m_trackTintColor : UIColor::colorWithWhite(0.85, 1));
    paint(fillRect(),
          m_progressTintColor ? m_progressTintColor : UIColor::colorWithRed(0, 0.48, 1, 1));
}
