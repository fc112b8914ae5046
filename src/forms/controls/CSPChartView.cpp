/*
 * Turns a data source's rows and columns of value text into a line, bar or pie chart and answers
 * the chart's callbacks for titles, values, styles and clicks. reload runs whenever the view joins
 * a superview. It re-reads the row and column counts, picks one colour per series and has
 * CChartFactory build the chart with its axis setup. It then stretches the view down to the
 * chart's bottom, and the stored counts and colours serve every later callback. Values reach the
 * chart as text through valueText; clicks go back to the data source with a point on the plot, and
 * the legend classes lay out one colour mark and title per item.
 */
#include "CSPChartView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CAuxiliaryLine.h"
#include "CBarPlotStyle.h"
#include "CChartFactory.h"
#include "CFontSet.h"
#include "CLinePlotShadow.h"
#include "CLinePlotStyle.h"
#include "CLinePointStyle.h"
#include "CPlotShadow.h"
#include "CPlotStyle.h"
#include "CXAxis.h"
#include "CYAxis.h"
#include "TextMeasure.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UILabel.h"

namespace {

// These are used in order when eight or fewer colours are asked for; kSPChartFixedColorCount must
// match this array's length.
constexpr const char* kSPChartFixedColors[] = {"215,226,9",   "55,163,255", "161,47,134",
                                               "243,14,18",   "255,137,51", "67,177,28",
                                               "201,219,252", "241,194,193"};
constexpr uint32_t kSPChartFixedColorCount = 8;

}  // namespace

CSPChartView::CSPChartView(CGRect frame, int type) : UIView(frame), m_type(type) {
    m_chartFrame = bounds();
    CBarChartSpaceDelegate::setResponds({CBarChartSpaceDelegateOp::BarPlotClickView});
    CLineChartSpaceDelegate::setResponds({CLineChartSpaceDelegateOp::LinePlotClickView});
}

int CSPChartView::typeToChartType(int type) {
    switch (type) {
        case 2:
            return 2;
        case 4:
            return 1;
        case 8:
            return 4;
        default:
            return 0;
    }
}

// This is the tag set on both axes for each kind; unknown kinds get an empty tag.
std::string CSPChartView::tapForChartType(int type) {
    switch (type) {
        case 1:
            return "form";
        case 2:
            return "line";
        case 4:
            return "bar";
        case 8:
            return "pie";
        default:
            return "";
    }
}

std::vector<std::shared_ptr<UIColor>> CSPChartView::identifiableColorsWithNumber(uint32_t count) {
    std::vector<std::shared_ptr<UIColor>> colors;
    colors.reserve(count);
    // Small counts take the first count fixed colours, so a series keeps the same colour as others
    // are added up to eight.
    if (count <= kSPChartFixedColorCount) {
        for (uint32_t i = 0; i < count; ++i)
            colors.push_back(UIColorExtend::colorWithRGBString(kSPChartFixedColors[i]));
        return colors;
    }
    constexpr int kMax = 255;
    constexpr int kMin = 95;
    // Beyond eight, colours cycle through six hue steps between levels 95 and 255. Each group of
    // six uses a smaller step as the group number grows, which places later groups between earlier
    // ones.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t group = i / 6;
        uint32_t power = 1;
        while (power <= group) power *= 2;
        // Group 0 has power 1 and step 160, so up is 255 and down is 95. Group 1 has power 2 and
        // step 80, so up and down are both 175. Group 2 has power 4 and step 40, so up is 135 and
        // down is 215. For example, i 7 is group 1, case 1: red 175, green 255, blue 95.
        const int step = static_cast<int>(
            ((static_cast<int64_t>(group) - static_cast<int64_t>(power / 2)) * 160 + 160) /
            static_cast<int64_t>(power));
        const int up = kMin + step;
        const int down = kMax - step;
        int r = 0, g = 0, b = 0;
        switch (i % 6) {
            case 0:
                r = kMax, g = up, b = kMin;
                break;
            case 1:
                r = down, g = kMax, b = kMin;
                break;
            case 2:
                r = kMin, g = kMax, b = up;
                break;
            case 3:
                r = kMin, g = down, b = kMax;
                break;
            case 4:
                r = up, g = kMin, b = kMax;
                break;
            default:
                r = kMax, g = kMin, b = down;
                break;
        }
        colors.push_back(UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1));
    }
    return colors;
}

int CSPChartView::calePrecision(double value) {
    double x = std::fabs(value);
    if (x == 0 || !std::isfinite(x)) return 0;
    int decimals = 0;
    // A value below 1 is scaled up by tens, one decimal per step: 0.25 becomes 2.5 with one
    // decimal.
    while (x < 1) {
        x *= 10;
        ++decimals;
    }
    const double fraction = x - std::floor(x);
    // One more decimal is added when the fraction is large next to the scaled value. For 2.5 the
    // fraction is 0.5, and 50 ≥ 2.5 gives 2 decimals; 12.5 gives 1; 250.5 gives 0 because 50 <
    // 250.5; a whole 2.0 gives 0.
    if (fraction * 100 >= x) ++decimals;
    return decimals;
}

void CSPChartView::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    // Reloads only when attached; removal from a superview leaves the chart as it is.
    if (superview()) reload();
}

void CSPChartView::reload() {
    // Any earlier chart is taken down first, so repeated reloads never stack charts.
    if (const auto old = m_chart.lock()) old->removeFromSuperview();
    m_chart.reset();
    const auto source = m_delegate.lock();
    // Without a data source both counts are 0 and the chart gets no series.
    m_rows = source ? source->numberOfValueRowsInChartView(*this) : 0;
    m_cols = source ? source->numberOfValueColsInChartView(*this) : 0;
    // A pie colours its slices, which are columns; lines and bars colour their series, which are
    // rows.
    m_rowColors = identifiableColorsWithNumber(m_type == 8 ? m_cols : m_rows);
    // These are copies for the closures, which then need no pointer to this view.
    const int kind = m_type;
    const uint32_t cols = m_cols;
    const CGFloat width = m_chartFrame.size.width;
    auto chart = CChartFactory::chartContentViewWithType(
        typeToChartType(m_type), m_chartFrame,
        [kind](UIEdgeInsets* outer, UIEdgeInsets* inner) {
            *outer = UIEdgeInsetsMake(0, 0, 0, 0);
            // Only line and bar charts get an inner inset, leaving room on the left; a pie keeps
            // whatever inner inset it was handed.
            if (kind == 2 || kind == 4) *inner = UIEdgeInsetsMake(5, 20, 0, 5);
        },
        [kind, cols, width](const std::shared_ptr<CXAxis>& x, const std::shared_ptr<CYAxis>& y) {
            x->setM_szTag(tapForChartType(kind));
            y->setM_szTag(tapForChartType(kind));
            if (kind == 4) {
                x->setM_bStartzeropoint(false);
                x->setM_bExtendendtag(true);
            }
            auto line = std::make_shared<CAuxiliaryLine>();
            line->setM_color(UIColor::lightGrayColor());
            line->setM_type(CAuxiliaryLine::kDashed);
            y->setM_auxiliary(line);
            x->setM_bFloat(true);
            // The visible range holds as many positions as fit at kPositionWidth each, never more
            // than the columns, while the global range spans every column: 320 points and 10
            // columns give 0..4 and 0..10.
            const auto shown = std::min<int32_t>(static_cast<int32_t>(cols),
                                                 static_cast<int32_t>(width / kPositionWidth));
            x->setM_range(CAxis::SAxisCoordRangeMakex1(0, shown));
            x->setM_globalrange(CAxis::SAxisCoordRangeMakex1(0, static_cast<int32_t>(cols)));
            // The y axis has kYAxisSteps steps, both visible and overall; valueLabels spreads the
            // values over them.
            y->setM_range(CAxis::SAxisCoordRangeMakex1(0, kYAxisSteps));
            y->setM_globalrange(CAxis::SAxisCoordRangeMakex1(0, kYAxisSteps));
        },
        std::static_pointer_cast<Object>(shared_from_this()));
    // Unknown kinds produce no chart; the view then keeps its size and holds no chart.
    if (!chart) return;
    addSubview(chart);
    m_chart = chart;
    CGRect frame = this->frame();
    // The view grows or shrinks so it ends at the chart's bottom edge.
    frame.size.height = CGRectGetMaxY(chart->frame());
    setFrame(frame);
}

std::string CSPChartView::valueText(uint32_t row, uint32_t col) const {
    const auto source = m_delegate.lock();
    return source ? source->chartViewValueAtRow(const_cast<CSPChartView&>(*this), row, col)
                  : std::string();
}

std::shared_ptr<UIColor> CSPChartView::colorAt(int32_t index) const {
    // Indices outside the colours of the last reload come out grey rather than reading past the
    // vector.
    if (index < 0 || static_cast<size_t>(index) >= m_rowColors.size()) return UIColor::grayColor();
    return m_rowColors[static_cast<size_t>(index)];
}

// ---- Axes ---------------------------------------------------------------------------------------

std::vector<std::string> CSPChartView::XAxisViewTitle(const std::string& /*tag*/,
                                                      CXAxis& /*axis*/) {
    std::vector<std::string> titles;
    // Only line and bar charts have column titles on the x axis.
    if (m_type != 2 && m_type != 4) return titles;
    const auto source = m_delegate.lock();
    for (uint32_t col = 0; source && col < m_cols; ++col)
        titles.push_back(source->chartViewTitleAtCol(*this, col));
    return titles;
}

std::vector<std::string> CSPChartView::valueLabels(const CYAxis& axis) {
    std::vector<std::string> labels;
    // A negative span yields no labels; a span of w yields w + 1 labels starting at 0.
    const int32_t width = axis.m_nGr2() - axis.m_nGr1();
    if (width < 0) return labels;
    // The factory supplies the largest value over all cells, fed each cell's text as a number.
    double maximum =
        Value(CChartFactory::CaleAxisMaxValue(m_rows, m_cols, [this](uint32_t row, uint32_t col) {
            return Value(valueText(row, col)).doubleValue();
        })).doubleValue();
    // An all-zero or empty table still gets a scale from 0 to 1 rather than every label being 0.
    if (maximum == 0) maximum = 1;
    const double step = width > 0 ? maximum / width : maximum;
    const int decimals = calePrecision(step);
    char format[16];
    // Builds a format such as "%0.2f" for the chosen number of decimals.
    std::snprintf(format, sizeof format, "%%0.%df", decimals);
    // With gr1 0, gr2 5 and a maximum of 50, the step is 10 with no decimals, giving labels 0, 10,
    // 20, 30, 40 and 50.
    for (int32_t k = 0; k <= width; ++k) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, format, step * k);
        labels.emplace_back(buffer);
    }
    return labels;
}

std::vector<std::string> CSPChartView::YAxisViewTitle(const std::string& /*tag*/, CYAxis& axis) {
    return valueLabels(axis);
}

// ---- Bars and lines -----------------------------------------------------------------------------

uint32_t CSPChartView::BarChartNumberOfRow(const std::string& /*tag*/) {
    return m_rows;
}

Value CSPChartView::BarChartValue(const std::string& /*tag*/, int32_t row, int32_t col) {
    // Negative indices give an empty Value instead of being cast to huge unsigned indices.
    if (row < 0 || col < 0) return Value();
    return Value(valueText(static_cast<uint32_t>(row), static_cast<uint32_t>(col)));
}

void CSPChartView::BarPlotStyle(const std::string& /*tag*/, CBarPlotStyle& style, int32_t row,
                                int32_t /*col*/) {
    style.setM_color(colorAt(row));
    style.setM_bAnimation(true);
    style.setM_bRoundcorner(true);
    style.setM_shadow(std::make_shared<CPlotShadow>());
    style.setM_plottitlefont(std::make_shared<CFontSet>());
}

void CSPChartView::BarPlotClickView(const std::string& /*tag*/,
                                    const CBarChartSpaceDelegate::ViewAdder& /*add*/,
                                    CGRect plotFrame, int32_t row, int32_t col) {
    const auto source = m_delegate.lock();
    if (!source || row < 0 || col < 0) return;
    // For a bar, the click point is the top centre of the bar.
    source->chartViewDidClickedAtRow(
        *this, static_cast<uint32_t>(row), static_cast<uint32_t>(col),
        CGPointMake(plotFrame.origin.x + plotFrame.size.width / 2, plotFrame.origin.y));
}

uint32_t CSPChartView::LineChartNumberOfRow(const std::string& /*tag*/) {
    return m_rows;
}

std::string CSPChartView::LineChartValue(const std::string& /*tag*/, int32_t row, int32_t col) {
    if (row < 0 || col < 0) return {};
    return valueText(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
}

void CSPChartView::LinePlotStyle(const std::string& /*tag*/, CLinePlotStyle& style, int32_t row,
                                 int32_t /*col*/) {
    const auto color = colorAt(row);
    style.setM_color(color);
    style.setM_bAnimation(true);
    auto shadow = std::make_shared<CLinePlotShadow>();
    shadow->setM_color(color);
    shadow->setM_shadowtype(CLinePlotShadow::kDropShadow);
    style.setM_shadow(shadow);
    style.setM_plottitlefont(std::make_shared<CFontSet>());
    style.setM_style(std::make_shared<CLinePointStyle>());
}

void CSPChartView::LinePlotClickView(const std::string& /*tag*/,
                                     const CLineChartSpaceDelegate::ViewAdder& /*add*/,
                                     CGRect plotFrame, int32_t row, int32_t col) {
    const auto source = m_delegate.lock();
    if (!source || row < 0 || col < 0) return;
    // For a line plot, the click point is the centre of the clicked plot frame.
    source->chartViewDidClickedAtRow(
        *this, static_cast<uint32_t>(row), static_cast<uint32_t>(col),
        CGPointMake(CGRectGetMidX(plotFrame), CGRectGetMidY(plotFrame)));
}

// ---- Pie ----------------------------------------------------------------------------------------

std::vector<std::string> CSPChartView::PieChartValue(const std::string& /*tag*/) {
    std::vector<std::string> values;
    // A pie draws only the first row, one slice per column.
    for (uint32_t col = 0; col < m_cols; ++col) values.push_back(valueText(0, col));
    return values;
}

float CSPChartView::PieRadius(const std::string& /*tag*/) {
    // Leaves 20 points above and below the pie: a 300-point chart gives radius 130.
    return static_cast<float>(m_chartFrame.size.height / 2 - 20);
}

void CSPChartView::PiePlotStyle(const std::string& /*tag*/, CPlotStyle& style, int32_t index) {
    const auto color = colorAt(index);
    style.setM_color(color);
    style.setM_bAnimation(true);
    auto shadow = std::make_shared<CPlotShadow>();
    shadow->setM_color(color);
    style.setM_shadow(shadow);
    style.setM_plottitlefont(std::make_shared<CFontSet>());
}

// ---- Legend -------------------------------------------------------------------------------------

CSPChartPanelItem::CSPChartPanelItem(CGRect frame, const std::string& title,
                                     std::shared_ptr<UIColor> color, int style)
    : UIView(frame) {
    const CGFloat h = frame.size.height;
    // Style 0 is a 28 by 2 line; other styles are a 14 by 14 square with corner radius 5 for style
    // 1 or 7 for style 2, which makes a full circle. Masking is what makes the radius visible.
    CGSize mark = style == 0 ? CGSizeMake(28, 2) : CGSizeMake(14, 14);
    const CGFloat radius = style == 0 ? 1 : style == 1 ? 5 : 7;
    // The mark is centred vertically in the item.
    _colorView =
        std::make_shared<UIView>(CGRectMake(0, (h - mark.height) / 2, mark.width, mark.height));
    _colorView->setBackgroundColor(std::move(color));
    _colorView->layer()->setCornerRadius(radius);
    _colorView->layer()->setMasksToBounds(true);
    addSubview(_colorView);
    const CGFloat x = mark.width + 5;
    // The title starts 5 points after the mark and takes the rest of the width, never a negative
    // width.
    _titleLable =
        std::make_shared<UILabel>(CGRectMake(x, 0, std::max<CGFloat>(0, frame.size.width - x), h));
    _titleLable->setFont(UIFont::systemFontOfSize(12));
    _titleLable->setBackgroundColor(UIColor::clearColor());
    _titleLable->setText(title);
    addSubview(_titleLable);
}

CSPChartInstructionPanel::CSPChartInstructionPanel(
    CGRect frame, const std::vector<std::string>& titles,
    const std::vector<std::shared_ptr<UIColor>>& colors, int style)
    : UIView(frame), _style(style) {
    // Every item gets the same width, taken from the widest title.
    _itemW = calculateItemWidthWithTitles(titles);
    // A title or colour without a partner at the same index is dropped.
    const size_t count = std::min(titles.size(), colors.size());
    for (size_t i = 0; i < count; ++i) {
        auto item = std::make_shared<CSPChartPanelItem>(
            CGRectMake(0, 0, _itemW, CSPChartPanelItem::kHeight), titles[i], colors[i], style);
        _items.push_back(item);
        addSubview(item);
    }
}

CGFloat CSPChartInstructionPanel::calculateItemWidthWithTitles(
    const std::vector<std::string>& titles) const {
    const auto font = UIFont::systemFontOfSize(12);
    CGFloat widest = 0;
    for (const auto& title : titles) widest = std::max(widest, measureTextLine(title, *font).width);
    // The width is the widest 12-point title plus the mark and its 5-point gap, capped at
    // kMaxItemWidth: a 60-point title with style 0 gives 93.
    return std::min<CGFloat>(widest + (_style == 0 ? 28 : 14) + 5, kMaxItemWidth);
}

void CSPChartInstructionPanel::placeItemsWithAlign(int align, CGRect target) {
    const size_t n = _items.size();
    if (n == 0) return;
    const CGFloat h = CSPChartPanelItem::kHeight;
    if (align == AlignRows) {
        // Items per row is how many item widths with their gap fit, clamped to at least 1 and at
        // most n.
        size_t k =
            static_cast<size_t>(std::max<CGFloat>(0, target.size.width / (_itemW + kItemGap)));
        k = std::clamp<size_t>(k, 1, n);
        // Spreads the remaining width over k + 1 equal gaps: 320 points and 80-point items give k
        // 3, gap 20 and centres at 60, 160 and 260.
        const CGFloat gap =
            (target.size.width - _itemW * static_cast<CGFloat>(k)) / static_cast<CGFloat>(k + 1);
        for (size_t i = 0; i < n; ++i) {
            const auto row = static_cast<CGFloat>(i / k);
            const auto col = static_cast<CGFloat>(i % k);
            _items[i]->setCenter(
                CGPointMake(col * (gap + _itemW) + gap + _itemW / 2, row * h + h / 2));
        }
        const size_t rows = (n + k - 1) / k;
        // The panel takes the target's full width and as many 18-point rows as needed.
        setFrame(CGRectMake(target.origin.x, target.origin.y, target.size.width,
                            static_cast<CGFloat>(rows) * h));
        return;
    }
    // Items per column is how many 18-point rows fit in the target's height, at least 1; the
    // number of columns follows from it.
    size_t perColumn = static_cast<size_t>(std::max<CGFloat>(0, target.size.height / h));
    perColumn = std::max<size_t>(perColumn, 1);
    const size_t columns = (n + perColumn - 1) / perColumn;
    const CGFloat columnW = _itemW + kItemGap;
    // The panel's right edge meets the target's, and the panel widens leftwards by one column
    // width per column: 54 points and 5 items give 3 per column and 2 columns.
    setFrame(CGRectMake(CGRectGetMaxX(target) - columnW * static_cast<CGFloat>(columns),
                        target.origin.y, static_cast<CGFloat>(columns) * columnW,
                        static_cast<CGFloat>(perColumn) * h));
    for (size_t i = 0; i < n; ++i) {
        // Items fill across the columns first, then down: with 2 columns, items 0 and 1 share the
        // top row.
        const auto row = static_cast<CGFloat>(i / columns);
        const auto col = static_cast<CGFloat>(i % columns);
        _items[i]->setCenter(CGPointMake(col * columnW + _itemW / 2 + kItemGap, row * h + h / 2));
    }
}
