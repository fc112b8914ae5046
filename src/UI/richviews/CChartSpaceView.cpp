/*
 * Assigning an axis view stores it weakly and computes its ticks. Drawing then lays grid lines
 * through those tick rectangles, and ChartYAxisBasePoint finds the y tick of value zero for the
 * chart kinds.
 */
#include "CChartSpaceView.h"

#include "CGContext.h"
#include "UIGraphics.h"

CChartSpaceView::CChartSpaceView(CGRect frame) : UIView(frame) {}

void CChartSpaceView::setM_xaxisview(const std::shared_ptr<CXAxisView>& view) {
    _xaxisview = view;
    if (view) view->CaleXAxis();
}

void CChartSpaceView::setM_yaxisview(const std::shared_ptr<CYAxisView>& view) {
    _yaxisview = view;
    if (view) view->CaleYAxis();
}

void CChartSpaceView::DrawXAxisAuxiliaryLine(CGContext& context) const {
    const auto view = _xaxisview.lock();
    // An expired or axis-less view, or an axis without a grid line style, draws nothing.
    if (!view || !view->m_xaxis()) return;
    const auto& line = view->m_xaxis()->m_auxiliary();
    if (!line) return;
    // The tick rectangles are used as they are: the layouts give this view and the x axis
    // view the same horizontal origin.
    const int64_t g1 = view->m_xaxis()->m_nGr1();
    const CGFloat height = frame().size.height;
    const auto& ticks = view->m_arCoordpoint();
    for (size_t i = 0; i < ticks.size(); ++i) {
        // Tick i has the value Gr1 + i; for example, with Gr1 -3, index 3 is the zero tick and
        // gets no line.
        if (static_cast<int64_t>(i) + g1 == 0) continue;
        const CGFloat x = CGRectGetMinX(ticks[i]->m_frame()) + 0.5;
        line->DrawLine(context, CGPointMake(x, 0), CGPointMake(x, height));
    }
}

void CChartSpaceView::DrawYAxisAuxiliaryLine(CGContext& context) const {
    const auto view = _yaxisview.lock();
    if (!view || !view->m_yaxis()) return;
    const auto& line = view->m_yaxis()->m_auxiliary();
    if (!line) return;
    const int64_t h1 = view->m_yaxis()->m_nGr1();
    const CGFloat width = frame().size.width;
    const auto& ticks = view->m_arCoordpoint();
    for (size_t i = 0; i < ticks.size(); ++i) {
        // The same rule on the y axis: with Gr1 -2, index 2 is skipped.
        if (static_cast<int64_t>(i) + h1 == 0) continue;
        const CGFloat y = CGRectGetMinY(ticks[i]->m_frame()) + 0.5;
        line->DrawLine(context, CGPointMake(0, y), CGPointMake(width, y));
    }
}

std::shared_ptr<CCoordPoint> CChartSpaceView::ChartYAxisBasePoint() const {
    const auto view = _yaxisview.lock();
    if (!view || !view->m_yaxis()) return nullptr;
    const auto& ticks = view->m_arCoordpoint();
    if (ticks.empty()) return nullptr;
    const int64_t h1 = view->m_yaxis()->m_nGr1();
    const int64_t h2 = view->m_yaxis()->m_nGr2();
    if (h1 == 0 && h2 > 0) return ticks.front();
    if (h1 < 0 && h2 == 0) return ticks.back();
    // Negating a negative h1 always gives a non-negative index, which is also checked against the
    // tick count; for example, for -2 to 4 the result is ticks[2].
    if (h1 < 0 && h2 > 0 && static_cast<uint64_t>(-h1) < ticks.size())
        return ticks[static_cast<size_t>(-h1)];
    return nullptr;
}

void CChartSpaceView::drawRect(CGRect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    // Without a current graphics context, no grid lines are drawn.
    if (!context) return;
    DrawXAxisAuxiliaryLine(*context);
    DrawYAxisAuxiliaryLine(*context);
}
