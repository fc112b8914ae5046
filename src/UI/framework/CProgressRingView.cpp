/*
 * Draws a circular progress ring with a state glyph in its middle. The track is a full circle, and
 * the foreground is an arc from the top whose length follows the progress rate. setState picks the
 * colours and, for the error state, shows a bold "!" in the centre label; drawRect draws a line or
 * rectangle glyph for the state. Each setter here asks for a redraw, and the fonts and glyphs
 * scale with the view's size.
 */
#include "CProgressRingView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "CGContext.h"
#include "UIColorExtend.h"
#include "UIGraphics.h"

CProgressRingView::CProgressRingView(CGRect frame)
    : UIView(frame),
      m_normalBgColor(UIColorExtend::colorWithHex(0xD2D8DF)),
      m_normalFgColor(UIColorExtend::colorWithHex(0x4A99D3)),
      m_errorColor(UIColorExtend::colorWithHex(0xF28779)),
      m_okColor(UIColorExtend::colorWithHex(0x88CC6E)) {
    setOpaque(false);
    // Fonts scale with width: a 50-point-wide view gets 20 for text and 40 for the error symbol.
    m_fontSize = static_cast<int32_t>(frame.size.width * 2 / 5);
    m_symbolFontSize = m_fontSize * 2;
    m_trackColor = m_normalBgColor;
    m_foregroundColor = m_normalFgColor;
    // Inset by the ring width, so the label sits inside the stroke.
    m_infoLable = std::make_shared<UILabel>(CGRectInset(bounds(), m_ringSize, m_ringSize));
    m_infoLable->setBackgroundColor(UIColor::clearColor());
    m_infoLable->setTextAlignment(NSTextAlignment::Center);
    addSubview(m_infoLable);
}

// Sets the track colour; the view's own background is left unchanged.
void CProgressRingView::setBackgroundColor(std::shared_ptr<UIColor> color) {
    m_trackColor = std::move(color);
    setNeedsDisplay();
}

void CProgressRingView::setForegroundColor(std::shared_ptr<UIColor> color) {
    m_foregroundColor = std::move(color);
    setNeedsDisplay();
}

void CProgressRingView::setProcessRate(float rate) {
    m_processRate = rate;
    setNeedsDisplay();
}

void CProgressRingView::setState(int32_t state) {
    m_state = state;
    // Download through Stopped restore the normal colours. A value outside the three branches
    // changes only the stored state and keeps the previous colours and label.
    if (state >= CProgressRingStateDownload && state <= CProgressRingStateStopped) {
        m_foregroundColor = m_normalFgColor;
        m_trackColor = m_normalBgColor;
        m_infoLable->setText("");
    } else if (state == CProgressRingStateError) {
        m_infoLable->setText("!");
        m_infoLable->setTextColor(m_errorColor);
        m_infoLable->setFont(UIFont::boldSystemFontOfSize(m_symbolFontSize));
        m_foregroundColor = m_errorColor;
        m_trackColor = m_errorColor;
    } else if (state == CProgressRingStateDone) {
        m_infoLable->setText("");
        m_foregroundColor = m_okColor;
        m_trackColor = m_normalBgColor;
    }
    setNeedsDisplay();
}

void CProgressRingView::drawRect(CGRect /*rect*/) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    const CGRect b = bounds();
    const CGFloat w = b.size.width, h = b.size.height;
    // The stroke is centred on the path, so taking off half the ring width keeps the whole ring
    // inside the bounds.
    const CGFloat r = w / 2 - m_ringSize / 2;
    constexpr double pi = std::numbers::pi;
    c->setLineWidth(m_ringSize);
    if (m_trackColor) {
        c->setStrokeColorWithColor(*m_trackColor);
        c->addArc(w / 2, h / 2, r, -pi / 2, 3 * pi / 2, false);
        c->strokePath();
    }
    // NaN counts as 0, and the rate is clamped to 0…1; a rate of 0.25 ends the arc at 2π·0.25 −
    // π/2 = 0, a quarter turn from the top.
    const double rate = std::isnan(m_processRate) ? 0.0 : std::clamp<double>(m_processRate, 0, 1);
    // Without a foreground colour, neither the arc nor the glyph is drawn.
    if (!m_foregroundColor) return;
    if (rate != 0) {
        c->setStrokeColorWithColor(*m_foregroundColor);
        c->addArc(w / 2, h / 2, r, -pi / 2, 2 * pi * rate - pi / 2, false);
        c->strokePath();
    }
    c->setFillColorWithColor(*m_foregroundColor);
    c->setStrokeColorWithColor(*m_foregroundColor);
    // For a 48 × 48 view, t = 6 and u = 10: the arrow shaft runs from y 10 to 26, and the base
    // line sits at y 32 from x 12 to 36.
    const CGFloat t = w / 8, u = h / 3 - t;
    auto line = [&](std::initializer_list<CGPoint> points) {
        bool first = true;
        for (CGPoint p : points) {
            if (first) {
                c->moveToPoint(p.x, p.y);
            } else {
                c->addLineToPoint(p.x, p.y);
            }
            first = false;
        }
        c->strokePath();
    };
    switch (m_state) {
        case CProgressRingStateDownload:
        case CProgressRingStateUpload:
            // Glyph strokes are 2 points wide, replacing the ring width set above.
            c->setLineWidth(2);
            line({{w / 2, u}, {w / 2, u + h / 3}});
            if (m_state == CProgressRingStateDownload) {
                line({{w / 2 - t, u + h / 3 - t}, {w / 2, u + h / 3}, {w / 2 + t, u + h / 3 - t}});
            } else {
                line({{w / 2 - t, u + t}, {w / 2, u}, {w / 2 + t, u + t}});
            }
            line({{w / 4, 2 * h / 3}, {3 * w / 4, 2 * h / 3}});
            break;
        case CProgressRingStateWaiting:
            // A vertical bar running up from the centre and a horizontal one running to its right,
            // both shifted down by w/16.
            c->fillRect(CGRectMake((w - 2) / 2, w / 16 + h / 2 - h / 3, 2, h / 3 + 1));
            c->fillRect(CGRectMake(w / 2, w / 16 + (h - 2) / 2, h / 4, 2));
            break;
        case CProgressRingStatePaused: {
            // Two 2-point bars placed w/7 + 2 apart span w/7 + 4, and this start centres that
            // span.
            const CGFloat a = (w - 4 - w / 7) / 2;
            for (int i = 0; i < 2; ++i) {
                c->fillRect(CGRectMake(a + (w / 7 + 2) * i, (h - 2 * h / 5) / 2, 2, 2 * h / 5));
            }
            break;
        }
        case CProgressRingStateStopped:
            c->fillRect(CGRectMake((w - w / 3) / 2, (h - w / 3) / 2, w / 3, w / 3));
            break;
        case CProgressRingStateDone:
            c->setLineWidth(2);
            // A three-point polyline in proportion to the view, drawn in the done state's colour.
            line({{7 * w / 24, 7 * h / 15}, {5 * w / 12, 2 * h / 3}, {3 * w / 4, 0.35 * h}});
            break;
        default:
            break;
    }
}
