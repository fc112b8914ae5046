/*
 * Draws a stacked line chart between an x-axis view and a y-axis view. It first draws horizontal
 * grid lines at each y tick above the first. Then it asks the delegate for one point per x tick in
 * each data row. A baseline at the bottom tick goes under the first row, and each pair of
 * consecutive lines gets a filled band and a 2-point line on top. The top tick's title sets the
 * value scale.
 */
#include "CStackedLineSpaveView.h"

#include <vector>

#include "CAuxiliaryLine.h"
#include "CGContext.h"
#include "CStackedLinePlotStyle.h"
#include "UIGraphics.h"

CStackedLineSpaveView::CStackedLineSpaveView(CGRect frame,
                                             std::weak_ptr<CStackedLineChartSpaceDelegate> delegate)
    : CChartSpaceView(frame), _delegate(std::move(delegate)) {
    setBackgroundColor(UIColor::clearColor());
}

void CStackedLineSpaveView::drawRect(CGRect rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    const auto xview = m_xaxisview();
    const auto yview = m_yaxisview();
    if (!context || !xview || !yview || !xview->m_xaxis() || !yview->m_yaxis()) return;
    const auto& yticks = yview->m_arCoordpoint();
    if (const auto& grid = yview->m_yaxis()->m_auxiliary(); grid && yticks.size() > 1) {
        // Starts at 1 so no grid line is drawn over the bottom tick.
        for (size_t i = 1; i < yticks.size(); ++i) {
            const CGFloat y = CGRectGetMinY(yticks[i]->m_frame());
            grid->DrawLine(*context, CGPointMake(0, y), CGPointMake(rect.size.width, y));
        }
    }
    const auto delegate = _delegate.lock();
    if (!delegate || yticks.empty()) return;
    const auto vTop = Value(yticks.back()->m_szTitle()).integerValue();
    const double yBottom = CGRectGetMaxY(yticks.front()->m_frame());
    const double yTop = CGRectGetMinY(yticks.back()->m_frame());
    const double span = yBottom - yTop;
    // A top value of zero or less would divide by zero or invert the scale, so nothing is plotted.
    if (vTop <= 0) return;
    context->setLineWidth(1);

    const std::string xtag = xview->m_xaxis()->m_szTag();
    const auto& xticks = xview->m_arCoordpoint();
    const uint32_t rows = delegate->StackedLineChartNumberOfRow(xtag);
    std::vector<std::vector<CGPoint>> lines;
    for (uint32_t r = 0; r < rows; ++r) {
        std::vector<CGPoint> points;
        for (size_t i = 0; i < xticks.size(); ++i) {
            const auto v = static_cast<double>(
                delegate
                    ->StackedLineChartValue(xtag, static_cast<int32_t>(r), static_cast<int32_t>(i))
                    .integerValue());
            points.push_back(CGPointMake(CGRectGetMaxX(xticks[i]->m_frame()),
                                         span - span / static_cast<double>(vTop) * v));
        }
        lines.push_back(std::move(points));
    }
    if (lines.empty()) return;
    std::vector<CGPoint> baseLine;
    for (const auto& p : lines.front()) baseLine.push_back(CGPointMake(p.x, yBottom));
    // The baseline is inserted first, so band b lies between lines b and b+1 and is styled with
    // the delegate's row b.
    lines.insert(lines.begin(), std::move(baseLine));

    for (size_t b = 0; b + 1 < lines.size(); ++b) {
        const auto& lower = lines[b];
        const auto& upper = lines[b + 1];
        auto style = std::make_shared<CStackedLinePlotStyle>();
        // A fresh style for each band keeps colours from carrying over from the band before.
        delegate->StackedLinePlotStyle(xtag, *style, static_cast<int32_t>(b), -1);
        const auto shadow = style->m_shadow();
        const auto& band = shadow ? shadow->m_color() : nullptr;
        const auto& color = style->m_color();
        if (lower.empty() || upper.empty()) continue;
        // With a single column there is no area to fill, so the band becomes a vertical stroke
        // from the base to the point and the line a zero-length stroke.
        if (lower.size() == 1 && upper.size() == 1) {
            if (band) {
                context->beginPath();
                context->moveToPoint(lower[0].x, lower[0].y);
                context->addLineToPoint(upper[0].x, upper[0].y);
                context->closePath();
                context->setStrokeColorWithColor(*band);
                context->strokePath();
            }
            if (color) {
                context->saveGState();
                context->beginPath();
                context->moveToPoint(upper[0].x, upper[0].y);
                context->addLineToPoint(upper[0].x, upper[0].y);
                context->setLineWidth(2);
                context->setStrokeColorWithColor(*color);
                context->strokePath();
                context->restoreGState();
            }
            continue;
        }
        if (band) {
            context->beginPath();
            context->moveToPoint(lower[0].x, lower[0].y);
            for (size_t i = 1; i < lower.size(); ++i)
                context->addLineToPoint(lower[i].x, lower[i].y);
            // Walks the upper line backwards so the path closes into one polygon above the lower
            // line.
            for (size_t i = upper.size(); i-- > 0;) context->addLineToPoint(upper[i].x, upper[i].y);
            context->closePath();
            context->setFillColorWithColor(*band);
            context->fillPath();
        }
        if (color) {
            // The 2-point width is set inside a saved state, so the 1-point width set earlier
            // applies again to the next band.
            context->saveGState();
            context->beginPath();
            context->moveToPoint(upper[0].x, upper[0].y);
            for (size_t i = 1; i < upper.size(); ++i)
                context->addLineToPoint(upper[i].x, upper[i].y);
            context->setLineWidth(2);
            context->setStrokeColorWithColor(*color);
            context->strokePath();
            context->restoreGState();
        }
    }
}
