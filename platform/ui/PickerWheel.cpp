#include "PickerWheel.h"

#include <algorithm>
#include <cmath>

#include "CGPath.h"
#include "NSStringDrawing.h"
#include "UIColor.h"
#include "UIFont.h"

namespace {

constexpr CGFloat kPickerWheelFontSize = 20;
constexpr CGFloat kPickerWheelBandInset = 8;
constexpr CGFloat kPickerWheelBandRadius = 8;
constexpr CGColor kPickerWheelBandColor{0.46, 0.46, 0.50, 0.12};
constexpr CGColor kPickerWheelSelectedText{0, 0, 0, 1};
constexpr CGColor kPickerWheelOtherText{0.24, 0.24, 0.26, 1};

}  // namespace

std::vector<CGRect> PickerWheelDrag::columns(CGRect bounds,
                                             const std::vector<PickerWheel>& wheels) {
    std::vector<CGRect> out;
    CGFloat total = 0;
    for (const auto& w : wheels) total += std::max<CGFloat>(0, w.weight);
    // Wheels stand inside the band's inset, so their text never touches the band's ends.
    const CGFloat width = std::max<CGFloat>(0, bounds.size.width - 2 * kPickerWheelBandInset);
    CGFloat x = bounds.origin.x + kPickerWheelBandInset;
    for (const auto& w : wheels) {
        const CGFloat share =
            total > 0 ? width * std::max<CGFloat>(0, w.weight) / total : CGFloat{0};
        out.push_back(CGRectMake(x, bounds.origin.y, share, bounds.size.height));
        x += share;
    }
    return out;
}

std::pair<long, long> PickerWheelDrag::wheelTurn(CGPoint point, CGRect bounds,
                                                 const std::vector<PickerWheel>& wheels,
                                                 double notches, double& pending) {
    const auto rects = columns(bounds, wheels);
    for (size_t c = 0; c < wheels.size() && c < rects.size(); ++c) {
        if (!CGRectContainsPoint(rects[c], point) || wheels[c].rows <= 0) continue;
        pending += std::isfinite(notches) ? notches : 0;
        const double whole = std::trunc(pending);
        pending -= whole;
        const long row = std::clamp(std::max(0L, wheels[c].selected) + static_cast<long>(whole), 0L,
                                    wheels[c].rows - 1);
        return {static_cast<long>(c), row};
    }
    return {-1, -1};
}

void PickerWheelDrag::draw(CGContext& context, CGRect bounds,
                           const std::vector<PickerWheel>& wheels, const PickerWheelDrag& drag) {
    if (bounds.size.width <= 0 || bounds.size.height <= 0) return;
    const CGFloat centerY = bounds.origin.y + bounds.size.height / 2;
    const CGFloat half = bounds.size.height / 2;
    context.saveGState();
    context.clipToRect(bounds);

    const CGRect band =
        CGRectMake(bounds.origin.x + kPickerWheelBandInset, centerY - kRowHeight / 2,
                   bounds.size.width - 2 * kPickerWheelBandInset, kRowHeight);
    if (band.size.width > 0) {
        context.setFillColor(kPickerWheelBandColor);
        CGPath path;
        path.addRoundedRect(band, kPickerWheelBandRadius, kPickerWheelBandRadius);
        context.addPath(path);
        context.fillPath();
    }

    const auto rects = columns(bounds, wheels);
    for (size_t c = 0; c < wheels.size(); ++c) {
        const PickerWheel& wheel = wheels[c];
        if (wheel.rows <= 0 || wheel.selected < 0 || !wheel.title) continue;
        const CGFloat shift = drag.wheel() == static_cast<long>(c) ? drag.offset() : 0;
        // Only the rows that reach into the bounds are asked for.
        const long reach = static_cast<long>(std::ceil((half + std::fabs(shift)) / kRowHeight)) + 1;
        const long first = std::max(0L, wheel.selected - reach);
        const long last = std::min(wheel.rows - 1, wheel.selected + reach);
        const CGRect column = rects[c];
        for (long row = first; row <= last; ++row) {
            const CGFloat rowCenter =
                centerY + static_cast<CGFloat>(row - wheel.selected) * kRowHeight + shift;
            const CGFloat distance = std::fabs(rowCenter - centerY);
            if (distance > half + kRowHeight) continue;
            // Rows turn away on the wheel: further from the band they shrink and fade.
            const CGFloat away = std::min<CGFloat>(1, distance / std::max<CGFloat>(1, half));
            const bool inBand = distance < kRowHeight / 2;
            CGColor color = inBand ? kPickerWheelSelectedText : kPickerWheelOtherText;
            color.alpha = inBand ? 1 : std::max<CGFloat>(0.12, 0.85 - 0.75 * away);
            auto font =
                UIFont::systemFontOfSize(std::round(kPickerWheelFontSize * (1 - 0.2 * away)));
            const CGFloat lineHeight = font->lineHeight();
            const CGRect textRect =
                CGRectMake(column.origin.x + 4, rowCenter - lineHeight / 2,
                           std::max<CGFloat>(0, column.size.width - 8), lineHeight);
            drawText(context, wheel.title(row), textRect, *font, color,
                     LineBreakMode::TruncatingTail, NSTextAlignment::Center, 1);
        }
    }
    context.restoreGState();
}

bool PickerWheelDrag::begin(CGPoint point, CGRect bounds, const std::vector<PickerWheel>& wheels) {
    m_wheel = -1;
    const auto rects = columns(bounds, wheels);
    for (size_t c = 0; c < rects.size(); ++c) {
        const CGRect r = rects[c];
        // The inset at either end belongs to the wheel beside it.
        const bool firstWheel = c == 0;
        const bool lastWheel = c + 1 == rects.size();
        const CGFloat left = firstWheel ? bounds.origin.x : r.origin.x;
        const CGFloat right =
            lastWheel ? bounds.origin.x + bounds.size.width : r.origin.x + r.size.width;
        if (point.x < left || point.x >= right) continue;
        if (wheels[c].rows <= 0 || wheels[c].selected < 0) return false;
        m_wheel = static_cast<long>(c);
        m_selected = wheels[c].selected;
        m_rows = wheels[c].rows;
        m_centerY = bounds.origin.y + bounds.size.height / 2;
        m_start = m_last = point;
        m_moved = false;
        return true;
    }
    return false;
}

bool PickerWheelDrag::move(CGPoint point) {
    if (m_wheel < 0) return false;
    m_last = point;
    if (std::hypot(point.x - m_start.x, point.y - m_start.y) > kTapSlop) m_moved = true;
    return true;
}

CGFloat PickerWheelDrag::offset() const {
    if (m_wheel < 0 || !m_moved) return 0;
    // Half a row past either end at most: the first row can come down to the band, the
    // last up to it, and a little further before it stops.
    const CGFloat down = static_cast<CGFloat>(m_selected) * kRowHeight + kRowHeight / 2;
    const CGFloat up = static_cast<CGFloat>(m_rows - 1 - m_selected) * kRowHeight + kRowHeight / 2;
    return std::clamp(m_last.y - m_start.y, -up, down);
}

long PickerWheelDrag::end(CGPoint point) {
    if (m_wheel < 0) return -1;
    move(point);
    long row;
    if (m_moved) {
        row = m_selected - std::lround(offset() / kRowHeight);
    } else {
        row = m_selected + std::lround((point.y - m_centerY) / kRowHeight);
    }
    m_wheel = -1;
    return std::clamp(row, 0L, m_rows - 1);
}
