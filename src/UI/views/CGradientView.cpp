/*
 * Draws a lazily built, cached two-stop linear gradient over the view's bounds, in a direction set
 * by an integer. Setting the direction requests a redraw, and drawRect turns the direction into
 * start and end points.
 */
#include "CGradientView.h"

#include "CGContext.h"
#include "UIGraphics.h"

CGradientView::CGradientView(CGRect frame) : UIView(frame) {
    setOpaque(false);
    setUserInteractionEnabled(false);
}

void CGradientView::setGradientDir(int dir) {
    m_gradientDir = dir;
    setNeedsDisplay();
}

const std::shared_ptr<CGGradient>& CGradientView::gradient() const {
    if (!m_gradient) {
        const CGFloat grey = 192.0 / 255.0;
        // The components are RGBA for each stop, placed at locations 0 and 1.
        m_gradient =
            CGGradient::createWithColorComponents({grey, grey, grey, 0.7, 1, 1, 1, 0}, {0, 1}, 2);
    }
    return m_gradient;
}

void CGradientView::drawRect(CGRect /*rect*/) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    const CGSize size = bounds().size;
    CGPoint start{0, 0};
    CGPoint end{0, 0};
    switch (m_gradientDir) {
        case 0:
            end = {size.width, 0};
            break;
        case 1:
            end = {0, size.height};
            break;
        case 2:
            // The end point stays at the origin, so the gradient runs from the bottom edge up to
            // the top.
            start = {0, size.height};
            break;
        default:
            return;
    }
    context->drawLinearGradient(*gradient(), start, end, kCGGradientDrawsAfterEndLocation);
}
