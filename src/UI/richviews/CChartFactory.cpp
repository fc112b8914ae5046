/*
 * Assembles a chart inside a new container. The caller's insets set the frames of the outer and
 * inner scroll views. The caller's axis block configures the axes, then the first layout that
 * matches their ranges sizes the axis views and trims the plot rectangle. The plot area of the
 * chosen kind is then made over that rectangle and given the axis views. The value helpers turn
 * data into axis bounds and running sums as decimal text, and ConverPoint maps plot coordinates
 * back to the container.
 */
#include "CChartFactory.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "CBarChartSpaceView.h"
#include "CChartSpaceView.h"
#include "CLineChartSpaceView.h"
#include "CPieChartSpaceView.h"
#include "CStackedLineSpaveView.h"
#include "CXAxisView.h"
#include "CYAxisView.h"
#include "UIScrollView.h"

namespace {

std::shared_ptr<CChartSpaceView> chartFactoryBarSpace(CGRect frame,
                                                      const std::shared_ptr<Object>& source) {
    return std::make_shared<CBarChartSpaceView>(
        frame, std::dynamic_pointer_cast<CBarChartSpaceDelegate>(source));
}

std::shared_ptr<CChartSpaceView> chartFactoryLineSpace(CGRect frame,
                                                       const std::shared_ptr<Object>& source) {
    return std::make_shared<CLineChartSpaceView>(
        frame, std::dynamic_pointer_cast<CLineChartSpaceDelegate>(source));
}

std::shared_ptr<CChartSpaceView> chartFactoryStackedLineSpace(
    CGRect frame, const std::shared_ptr<Object>& source) {
    return std::make_shared<CStackedLineSpaveView>(
        frame, std::dynamic_pointer_cast<CStackedLineChartSpaceDelegate>(source));
}

std::shared_ptr<CChartSpaceView> chartFactoryPieSpace(CGRect frame,
                                                      const std::shared_ptr<Object>& source) {
    return std::make_shared<CPieChartSpaceView>(
        frame, std::dynamic_pointer_cast<CPieChartSpaceDelegate>(source));
}

// The plot areas of kinds 1 to 4 (bar, line, stacked line, pie), at kind − 1.
const CChartFactory::SpaceViewMaker kChartFactorySpaceMakers[] = {
    chartFactoryBarSpace,
    chartFactoryLineSpace,
    chartFactoryStackedLineSpace,
    chartFactoryPieSpace,
};

// The pie kind skips the axes entirely, so its plot area covers the whole inner bounds.
constexpr int32_t kChartFactoryPieKind = 4;

// What a layout works with and what it makes.
struct ChartFactoryLayout {
    CXAxis& x;
    CYAxis& y;
    UIScrollView& outer;
    UIScrollView& inner;
    // The caller's plot rectangle, starting as the inner bounds and shrunk or moved in place by
    // the layout.
    CGRect& plot;
    std::shared_ptr<CXAxisView> xview;
    std::shared_ptr<CYAxisView> yview;
};

int64_t chartFactoryAbs(int32_t v) {
    // Widening to 64 bits before taking the absolute value keeps the lowest int32 value from
    // overflowing.
    return std::llabs(static_cast<int64_t>(v));
}

bool chartFactoryFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Finds the first layout the axes' ranges fit and applies it: the spacings, the two axis
// views sized and placed, the plot rectangle and the scroll views adjusted. A layout that
// would divide by a count of 0 or less, or give a frame that is not finite, fits nothing.
bool chartFactoryApplyLayout(ChartFactoryLayout& l) {
    CXAxis& x = l.x;
    CYAxis& y = l.y;
    const int32_t r1 = x.m_nR1(), r2 = x.m_nR2(), g1 = x.m_nGr1(), g2 = x.m_nGr2();
    const int32_t q1 = y.m_nR1(), q2 = y.m_nR2(), h1 = y.m_nGr1(), h2 = y.m_nGr2();
    const double W = l.inner.frame().size.width;
    const double H = l.inner.frame().size.height;
    const double wy = y.m_nWidth();
    const double hx = x.m_nHeight();
    // With fixed end sequence, layout 1 uses one column fewer, and layout 3 uses one fewer when it
    // floats.
    const int64_t f = x.m_bFixendseq() ? 1 : 0;
    // A span counts ticks on both sides of zero; for example, a range of -3 to 5 spans 8.
    const int64_t xspan = chartFactoryAbs(r1) + chartFactoryAbs(r2);
    const int64_t yspan = chartFactoryAbs(q1) + chartFactoryAbs(q2);

    // Each test requires the visible range (R1, R2) to equal the whole range (Gr1, Gr2), except
    // the scrolling case tested for layout 3.
    const bool xFits = r1 == 0 && g1 == 0 && r2 == g2;
    const bool xBoth = r1 < 0 && g1 == r1 && r2 > 0 && g2 == r2;
    const bool yPositive = q1 == 0 && h1 == 0 && q2 == h2;
    const bool yNegative = q1 < 0 && h1 == q1 && q2 == 0 && h2 == 0;
    const bool yBoth = q1 < 0 && h1 == q1 && q2 >= 1 && h2 == q2;

    // Sizes (x view width, y view height) and origins of the two views.
    double sx = 0, sy = 0, xw = 0, yh = 0;
    CGPoint xo, yo;
    int layout = 0;
    bool floating = false;
    // Example: W 320, H 200, y view width 40, x view height 30, x range 0 to 5, y range 0 to 10.
    // This gives sx 56, xw 280, sy 17 and yh 170, with the x axis at (40, 169) along the bottom of
    // the y view.
    if (xFits && yPositive) {
        layout = 1;
        const int64_t cols = xspan - f;
        if (cols <= 0 || yspan <= 0) return false;
        sx = (W - wy) / static_cast<double>(cols);
        xw = sx * static_cast<double>(cols);
        sy = (H - hx) / static_cast<double>(yspan);
        yh = sy * static_cast<double>(yspan);
        xo = CGPointMake(wy, sy * (q2 - static_cast<double>(q1)) - 1);
        yo = CGPointMake(1, 0);
    } else if (xFits && yNegative) {
        // All values lie below zero, so the x axis sits at the top (y 1) and the y view starts
        // below it, at x view height.
        layout = 2;
        if (xspan <= 0 || yspan <= 0) return false;
        sx = (W - wy) / static_cast<double>(xspan);
        xw = sx * static_cast<double>(xspan);
        sy = (H - hx) / static_cast<double>(yspan);
        yh = sy * static_cast<double>(yspan);
        xo = CGPointMake(wy, 1);
        yo = CGPointMake(1, hx);
    } else if (r1 == 0 && g1 == 0 && g2 > r2 && yPositive) {
        layout = 3;
        floating = x.m_bFloat();
        const int64_t all =
            std::llabs(chartFactoryAbs(g2) - chartFactoryAbs(g1) - (floating ? f : 0));
        const int64_t visible = std::llabs(chartFactoryAbs(r2) - chartFactoryAbs(r1));
        if (visible <= 0 || yspan <= 0) return false;
        sx = (W - wy) / static_cast<double>(visible);
        xw = sx * static_cast<double>(all);
        sy = (H - hx) / static_cast<double>(yspan);
        yh = sy * static_cast<double>(yspan);
        // A floating x axis starts at 0 because it is later placed in the inner scroll view,
        // beside the y view rather than after it.
        xo = CGPointMake(floating ? 0 : wy, q2 * sy - 1);
        yo = CGPointMake(1, 0);
    } else if (xFits && r2 > 0 && yBoth) {
        layout = 4;
        if (xspan <= 0 || yspan <= 0) return false;
        sx = (W - wy) / static_cast<double>(xspan);
        xw = sx * static_cast<double>(xspan);
        // With y on both sides, the full height is shared out and the x view is placed at the zero
        // line, q2 steps from the top.
        sy = H / static_cast<double>(yspan);
        yh = sy * static_cast<double>(yspan);
        xo = CGPointMake(wy, q2 * sy);
        yo = CGPointMake(1, 0);
    } else if (xBoth && q1 == 0 && h1 == 0 && q2 > 0 && h2 == q2) {
        layout = 5;
        if (xspan <= 0 || yspan <= 0) return false;
        // With x on both sides, the y view is placed at the zero column: for r1 -3, sx 50 and y
        // view width 40, it starts at 111 and its right edge is at 151.
        sx = W / static_cast<double>(xspan);
        xw = sx * static_cast<double>(xspan);
        sy = (H - hx) / static_cast<double>(yspan);
        yh = sy * static_cast<double>(yspan);
        xo = CGPointMake(0, q2 * sy - 1);
        yo = CGPointMake(sx * static_cast<double>(chartFactoryAbs(r1)) - wy + 1, 0);
    } else if (xBoth && q1 < 0 && h1 == q1 && q2 > 0 && h2 == q2) {
        layout = 6;
        if (xspan <= 0 || yspan <= 0) return false;
        sx = W / static_cast<double>(xspan);
        // Since Gr1 equals R1 and Gr2 equals R2 here, these sizes equal the spans used above.
        xw = sx * static_cast<double>(chartFactoryAbs(g1) + chartFactoryAbs(g2));
        sy = H / static_cast<double>(yspan);
        yh = sy * static_cast<double>(chartFactoryAbs(h1) + chartFactoryAbs(h2));
        xo = CGPointMake(0, q2 * sy);
        yo = CGPointMake(sx * static_cast<double>(chartFactoryAbs(r1)) - wy + 1, 0);
    } else {
        return false;
    }
    // Huge insets, axis sizes or ranges can make a size or origin infinite or NaN; such a layout
    // fits nothing, and no spacing or view is set.
    if (!chartFactoryFinite({sx, sy, xw, yh, hx, wy, xo.x, xo.y, yo.x, yo.y})) return false;

    // The spacings are stored on the axes before the views are made, so the views can read them.
    x.setM_nSeqperlength(static_cast<float>(sx));
    y.setM_nSeqperlength(static_cast<float>(sy));
    l.xview = std::make_shared<CXAxisView>(CGRectMake(xo.x, xo.y, xw, hx),
                                           std::static_pointer_cast<CXAxis>(x.shared_from_this()));
    l.yview = std::make_shared<CYAxisView>(CGRectMake(yo.x, yo.y, wy, yh),
                                           std::static_pointer_cast<CYAxis>(y.shared_from_this()));
    const CGRect xf = l.xview->frame();
    const CGRect yf = l.yview->frame();
    CGRect& p = l.plot;

    // Every layout but 3 lets axis views extend beyond the inner bounds; layout 3 sets clipping
    // itself, and only in its non-floating branch.
    if (layout != 3) l.inner.setClipsToBounds(false);
    switch (layout) {
        case 1:
            // The plot starts where the y view ends, with one point of overlap; for y view width
            // 40 at x 1, it moves right by 40.
            p.origin.x += CGRectGetMaxX(yf) - 1;
            p.size.width -= wy;
            p.size.height -= hx;
            break;
        case 2:
            // Layout 2 passes the tag direction value 2 to the top-placed x axis.
            x.setM_tagdirection(2);
            p.origin.x += CGRectGetMaxX(yf) - 1;
            p.size.width -= wy;
            p.origin.y += CGRectGetMaxY(xf) - 1;
            p.size.height -= hx;
            break;
        case 3:
            if (!floating) {
                // The outer scroll view scrolls the whole chart, axes and all.
                l.outer.setClipsToBounds(true);
                l.inner.setClipsToBounds(false);
                p.origin.x += CGRectGetMaxX(yf) - 1;
                p.size.width = xf.size.width;
                p.size.height -= hx;
                const CGFloat chartWidth = yf.size.width + xf.size.width;
                // The outer content grows by the chart's extra width plus the room the inner
                // view's inset leaves in the outer frame, so the whole chart can scroll into view.
                l.outer.setContentSize(CGSizeMake(
                    chartWidth + (l.outer.frame().size.width - l.inner.bounds().size.width),
                    l.outer.contentSize().height));
                CGRect innerFrame = l.inner.frame();
                innerFrame.size.width = chartWidth;
                l.inner.setFrame(innerFrame);
            } else {
                // The y axis stays in the outer scroll view; the plot and the x axis scroll
                // in the inner one, beside it.
                CGRect innerFrame = l.inner.frame();
                // The y view is moved from inner to outer coordinates by the inner view's origin.
                // It is then added to the outer view, so the caller sees it already has a
                // superview and does not add it to the inner one.
                l.yview->setFrame(CGRectOffset(yf, innerFrame.origin.x, innerFrame.origin.y));
                l.outer.addSubview(l.yview);
                innerFrame.origin.x += yf.size.width;
                innerFrame.size.width -= yf.size.width;
                l.inner.setFrame(innerFrame);
                p.size.width = xf.size.width;
                p.size.height -= hx;
                l.inner.setContentSize(CGSizeMake(p.size.width, l.inner.contentSize().height));
            }
            break;
        case 4:
            p.origin.x += CGRectGetMaxX(yf) - 1;
            p.size.width -= wy;
            break;
        case 5:
            // Layout 5 shrinks the plot height by the x view height plus one point.
            p.size.height -= hx + 1;
            break;
        default:
            break;
    }
    return true;
}

// The integer part of a number, held to the 64-bit range.
int64_t chartFactoryIntegerPart(double v) {
    if (std::isnan(v)) return 0;
    // The limits keep the cast within the int64 range, where converting a double is defined; NaN
    // becomes 0, and other values are truncated toward zero.
    if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// The integer's decimal text with its last ⌊k/2⌋ characters (of k, a minus sign counted)
// turned to zeros, read back as a number; a lone minus sign reads as 0.
int64_t chartFactoryZeroLowerHalf(int64_t value) {
    std::string text = std::to_string(value);
    const size_t k = text.size();
    // For example, 1333 becomes 1300 and -1333 becomes -1300, while 7 stays 7 and -7 becomes "-0",
    // which reads as 0.
    for (size_t i = k - k / 2; i < k; ++i) text[i] = '0';
    if (text == "-" || text.empty()) return 0;
    return std::strtoll(text.c_str(), nullptr, 10);
}

// A number as plain decimal text, never in exponent form: the charts read these texts back
// by their leading digits, so 70 must read "70", not "7e+01".
std::string chartFactoryDecimalText(double v) {
    if (!std::isfinite(v)) return Value(v).stringValue();
    // Whole numbers below 9.0e15 in magnitude are printed directly as integers.
    if (v == std::trunc(v) && std::fabs(v) < 9.0e15) return std::to_string(static_cast<int64_t>(v));
    const std::string shortest = Value(v).stringValue();
    if (shortest.find_first_of("eE") == std::string::npos) return shortest;
    // Shortest fixed-point text that reads back to the same number.
    for (int digits = 1; digits <= 40; ++digits) {
        // 400 characters hold the widest finite double in fixed form (309 digits) plus 40
        // decimals, a sign and a point.
        char text[400];
        std::snprintf(text, sizeof text, "%.*f", digits, v);
        if (std::strtod(text, nullptr) == v) return text;
    }
    return shortest;
}

}  // namespace

std::shared_ptr<CChartContainView> CChartFactory::chartContentViewWithType(
    int32_t type, CGRect frame, const EdgeBlock& edge, const AxisBlock& axis,
    const std::shared_ptr<Object>& delegate) {
    auto container = std::make_shared<CChartContainView>(frame);
    // Both insets default to 10 on every side; the edge block may change either one through its
    // pointer.
    UIEdgeInsets outerInsets = UIEdgeInsetsMake(10, 10, 10, 10);
    UIEdgeInsets innerInsets = UIEdgeInsetsMake(10, 10, 10, 10);
    if (edge) edge(&outerInsets, &innerInsets);

    const auto& outer = container->m_chartspace();
    outer->setFrame(UIEdgeInsetsInsetRect(outer->frame(), outerInsets));
    auto inner =
        std::make_shared<UIScrollView>(UIEdgeInsetsInsetRect(outer->bounds(), innerInsets));
    inner->setTag(kInnerScrollTag);
    inner->setShowsHorizontalScrollIndicator(false);
    inner->setShowsVerticalScrollIndicator(false);
    inner->setBounces(false);
    outer->addSubview(inner);
    outer->setClipsToBounds(false);
    outer->setTag(kOuterScrollTag);

    CGRect plot = inner->bounds();
    std::shared_ptr<CXAxisView> xview;
    std::shared_ptr<CYAxisView> yview;
    if (type != kChartFactoryPieKind) {
        auto xaxis = std::make_shared<CXAxis>();
        auto yaxis = std::make_shared<CYAxis>();
        if (axis) axis(xaxis, yaxis);
        ChartFactoryLayout layout{*xaxis, *yaxis, *outer, *inner, plot, nullptr, nullptr};
        if (chartFactoryApplyLayout(layout)) {
            xview = layout.xview;
            yview = layout.yview;
            // Layout 3 floating has already added the y view to the outer scroll view; every other
            // layout places both views in the inner one here.
            if (!yview->superview()) inner->addSubview(yview);
            if (!xview->superview()) inner->addSubview(xview);
            // A data source that does not implement an axis delegate leaves that axis view without
            // one.
            xview->setM_delegate(std::dynamic_pointer_cast<CXAxisViewDelegate>(delegate));
            yview->setM_delegate(std::dynamic_pointer_cast<CYAxisViewDelegate>(delegate));
        }
    }

    // Kinds outside 1 to 4 get no plot area; their axis views stay in place, but their ticks are
    // never computed.
    if (type >= 1 && type <= static_cast<int32_t>(std::size(kChartFactorySpaceMakers))) {
        auto space = kChartFactorySpaceMakers[type - 1](plot, delegate);
        if (space) {
            space->setTag(kChartSpaceTag);
            // Assigning the axis views also computes their ticks. When the layout failed, both are
            // null and nothing is computed.
            space->setM_xaxisview(xview);
            space->setM_yaxisview(yview);
            // Inserted at index 0 so the plot area lies beneath the axis views.
            inner->insertSubview(space, 0);
        }
    }
    return container;
}

std::string CChartFactory::CaleAxisMaxValue(uint32_t rows, uint32_t cols,
                                            const ValueSource& source) {
    double m = 0;
    if (source)
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < cols; ++c) {
                const double v = source(r, c);
                // Starting from 0 keeps the maximum at 0 or above; non-finite values are skipped,
                // and an empty grid or no source gives "0".
                if (std::isfinite(v) && v > m) m = v;
            }
    // For example, a largest value of 1000 gives 1333.3, rounded to 1300. A largest value of 76
    // gives 101.3, rounded to 100. A largest value of 60 gives 80, which stays as it is because it
    // is not above 100.
    double c = m * 4 / 3;
    if (c > 100) {
        const int64_t rounded = chartFactoryZeroLowerHalf(chartFactoryIntegerPart(c));
        // The rounded value replaces the scaled one only while it still reaches the largest value.
        if (rounded >= chartFactoryIntegerPart(m)) c = static_cast<double>(rounded);
    }
    return std::to_string(chartFactoryIntegerPart(c));
}

std::string CChartFactory::CaleAxisMinValue(uint32_t rows, uint32_t cols,
                                            const ValueSource& source) {
    double m = 0;
    if (source)
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < cols; ++c) {
                const double v = source(r, c);
                if (std::isfinite(v) && v < m) m = v;
            }
    // For example, -30 gives -35, rounded to -30, which still reaches -30 and so becomes "-30". A
    // value of -7 gives -8.17; its rounded form 0 does not reach -7, so the result is "-8".
    double c = m * 7 / 6;
    const int64_t rounded = chartFactoryZeroLowerHalf(chartFactoryIntegerPart(c));
    if (rounded <= chartFactoryIntegerPart(m)) c = static_cast<double>(rounded);
    return std::to_string(chartFactoryIntegerPart(c));
}

std::vector<std::vector<std::string>> CChartFactory::CaleStackedValue(uint32_t rows, uint32_t cols,
                                                                      const ValueSource& source) {
    // The result is rows × columns and is filled in every cell, so a null source yields all "0".
    std::vector<std::vector<std::string>> result(rows, std::vector<std::string>(cols));
    std::vector<double> sums(cols, 0);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c) {
            // Each column's sum runs down the rows; for example, 1.5 then 2 give "1.5" then "3.5".
            // Non-finite values are not filtered out of the sums.
            if (source) sums[c] += source(r, c);
            result[r][c] = chartFactoryDecimalText(sums[c]);
        }
    return result;
}

CGPoint CChartFactory::ConverPoint(CGPoint point, const CChartContainView* container) {
    // With no container or no inner scroll view, the point is returned unchanged.
    if (!container) return point;
    auto* self = const_cast<CChartContainView*>(container);
    UIView* inner = self->viewWithTag(kInnerScrollTag);
    if (!inner) return point;
    UIView* space = inner->viewWithTag(kChartSpaceTag);
    // The point is taken first from the plot area into the inner scroll view, then into the
    // container; this accounts for the scroll offsets on the way.
    const CGPoint inInner = space ? space->convertPointToView(point, inner) : CGPointMake(0, 0);
    return inner->convertPointToView(inInner, container);
}
