#include "PickerWheel.h"

#include <algorithm>
#include <cmath>

#include "CGPath.h"
#include "Clock.h"
#include "GlideCurve.h"
#include "NSStringDrawing.h"
#include "RunLoop.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIGestureRecognizer.h"
#include "UIScrollView.h"

namespace {

constexpr CGFloat kPickerWheelFontSize = 20;
constexpr CGFloat kPickerWheelBandInset = 8;
constexpr CGFloat kPickerWheelBandRadius = 8;
constexpr CGColor kPickerWheelBandColor{0.46, 0.46, 0.50, 0.12};
constexpr CGColor kPickerWheelSelectedText{0, 0, 0, 1};
constexpr CGColor kPickerWheelOtherText{0.24, 0.24, 0.26, 1};
// Frames of a spin on the clock: sixty a second, as a gliding list's.
constexpr double kPickerWheelFrame = 1.0 / 60.0;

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

PickerWheelDrag::~PickerWheelDrag() {
    stopSpin();
}

bool PickerWheelDrag::begin(CGPoint point, double time, CGRect bounds,
                            const std::vector<PickerWheel>& wheels) {
    if (m_touching) return false;
    const auto rects = columns(bounds, wheels);
    long hit = -1;
    for (size_t c = 0; c < rects.size(); ++c) {
        const CGRect r = rects[c];
        // The inset at either end belongs to the wheel beside it.
        const bool firstWheel = c == 0;
        const bool lastWheel = c + 1 == rects.size();
        const CGFloat left = firstWheel ? bounds.origin.x : r.origin.x;
        const CGFloat right =
            lastWheel ? bounds.origin.x + bounds.size.width : r.origin.x + r.size.width;
        if (point.x < left || point.x >= right) continue;
        hit = static_cast<long>(c);
        break;
    }
    m_caught = false;
    if (isSpinning()) {
        if (hit == m_wheel) {
            // The finger catches the spinning wheel where it is and drags it on from there.
            stopSpin();
            m_caught = true;
        } else {
            settle();
        }
    }
    if (!m_caught) {
        m_wheel = -1;
        m_base = 0;
        if (hit < 0) return false;
        const auto c = static_cast<size_t>(hit);
        if (wheels[c].rows <= 0 || wheels[c].selected < 0) return false;
        m_wheel = hit;
        m_selected = wheels[c].selected;
        m_rows = wheels[c].rows;
    }
    m_centerY = bounds.origin.y + bounds.size.height / 2;
    m_start = m_last = point;
    m_moved = false;
    m_touching = true;
    m_samples.clear();
    m_velocity = 0;
    sample(time);
    return true;
}

bool PickerWheelDrag::move(CGPoint point, double time) {
    if (!m_touching) return false;
    m_last = point;
    if (std::hypot(point.x - m_start.x, point.y - m_start.y) > kTapSlop) m_moved = true;
    sample(time);
    return true;
}

void PickerWheelDrag::sample(double time) {
    // As a pan measures a finger; samples of one instant keep the speed last measured.
    if (const auto span = m_samples.add(time, m_last.y)) {
        const auto& [a, b] = *span;
        m_velocity = (b.position - a.position) / (b.time - a.time);
    }
}

CGFloat PickerWheelDrag::offset() const {
    if (m_wheel < 0) return 0;
    CGFloat shift = m_base;
    if (m_touching && m_moved) shift += m_last.y - m_start.y;
    // Half a row past either end at most: the first row can come down to the band, the
    // last up to it, and a little further before it stops.
    const CGFloat down = static_cast<CGFloat>(m_selected) * kRowHeight + kRowHeight / 2;
    const CGFloat up = static_cast<CGFloat>(m_rows - 1 - m_selected) * kRowHeight + kRowHeight / 2;
    return std::clamp(shift, -up, down);
}

long PickerWheelDrag::rowAt(CGFloat shift) const {
    return std::clamp(m_selected - std::lround(shift / kRowHeight), 0L, m_rows - 1);
}

long PickerWheelDrag::end(CGPoint point, double time) {
    if (!m_touching) return -1;
    move(point, time);
    // Where the finger left the rows: from here on the offset stands without it.
    m_base = offset();
    m_touching = false;
    long row;
    if (m_moved) {
        // Points per second of the finger to points per millisecond of the rows.
        const CGFloat velocity = m_velocity / 1000;
        if (std::isfinite(velocity) && std::fabs(velocity) >= UIScrollView::kMinimumFlickSpeed) {
            spin(velocity);
            if (isSpinning()) return -1;
        }
        row = rowAt(m_base);
    } else if (m_caught) {
        // A press that stopped a spin snaps the wheel to the row nearest the band.
        row = rowAt(m_base);
    } else {
        row = m_selected + std::lround((point.y - m_centerY) / kRowHeight);
    }
    m_wheel = -1;
    m_base = 0;
    return std::clamp(row, 0L, m_rows - 1);
}

void PickerWheelDrag::spin(CGFloat velocity) {
    // As far as a flung list would glide at that speed; the spin is aimed at the row nearest
    // there, so that it ends on a row.
    const double speed = std::fabs(velocity);
    const CGFloat from = m_base;
    const double reach = std::copysign(GlideCurve::reach(speed, kDecelerationRate), velocity);
    const long nearest = m_selected - std::lround((from + reach) / kRowHeight);
    const long row = std::clamp(nearest, 0L, m_rows - 1);
    const CGFloat to = static_cast<CGFloat>(m_selected - row) * kRowHeight;
    if (to == from) return;
    // On a list's curve: it sets off at the finger's speed and comes to its row as it slows
    // to a stop (braking harder when the first or last row stops it short). A wheel the
    // finger took past its end comes back to its end row without that speed.
    const bool along = (to - from) * velocity > 0;
    m_spinFrom = from;
    m_spinTo = to;
    m_spinStart = Clock::monotonic();
    m_spin = GlideCurve(std::fabs(to - from), along ? speed : 0, kDecelerationRate);
    // The timer holds the drag through a raw pointer; the destructor invalidates it.
    m_timer = Timer::scheduled(kPickerWheelFrame, true, [this](Timer&) { step(); });
}

void PickerWheelDrag::step() {
    if (!isSpinning()) return;
    const double elapsed = Clock::monotonic() - m_spinStart;
    if (elapsed >= m_spin.duration()) {
        m_base = m_spinTo;
        settle();
        return;
    }
    m_base = m_spinFrom + (m_spinTo - m_spinFrom) * m_spin.progress(elapsed);
    if (onFrame) onFrame();
}

void PickerWheelDrag::settle() {
    if (!isSpinning()) return;
    const long wheel = m_wheel;
    const long row = rowAt(m_base);
    stopSpin();
    m_wheel = -1;
    m_base = 0;
    // Last, and through a copy: the one told may begin another drag or spin, or let go of
    // the view that holds this.
    if (const auto told = onSettle) told(wheel, row);
}

void PickerWheelDrag::stopSpin() {
    if (!m_timer) return;
    m_timer->invalidate();
    m_timer.reset();
}

long PickerWheelDrag::cancelTouch() {
    const long row = m_touching && m_caught ? rowAt(m_base) : -1;
    cancel();
    return row;
}

void PickerWheelDrag::cancel() {
    stopSpin();
    m_touching = false;
    m_caught = false;
    m_wheel = -1;
    m_base = 0;
}
