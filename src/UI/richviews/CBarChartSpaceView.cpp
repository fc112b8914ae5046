/*
 * Draws a bar chart as one layer per bar over the axis views, asking the weakly held delegate for
 * the row count, bar width, values and styles. Each drawRect discards the previous bars, labels
 * and layers and rebuilds them. Heights use a linear scale between the y axis' lowest and highest
 * tick labels. Labels are added from each bar's draw callback. Touch ends hit-test the kept bar
 * list (_arPlot) and use _ytag, which is set in drawRect.
 */
#include "CBarChartSpaceView.h"

#include <cmath>
#include <cstdlib>

#include "CALayer.h"
#include "CBarView.h"
#include "CGContext.h"
#include "NSStringExtend.h"
#include "UIGraphics.h"
#include "UILabel.h"
#include "UIPopoverController.h"
#include "UITouch.h"

CBarChartSpaceView::CBarChartSpaceView(CGRect frame, std::weak_ptr<CBarChartSpaceDelegate> delegate)
    : CChartSpaceView(frame), _delegate(std::move(delegate)) {
    setBackgroundColor(UIColor::clearColor());
}

CBarChartSpaceView::~CBarChartSpaceView() {
    // The layers were added to this view's layer by drawRect, so they are detached here.
    _arPlot.clear();
    for (const auto& layer : _arSubLayers) layer->removeFromSuperlayer();
}

void CBarChartSpaceView::clearPlot() {
    _arPlot.clear();
    // Iterates a copy, because removing each view changes this view's subview list.
    const auto subviews = this->subviews();
    for (const auto& view : subviews) view->removeFromSuperview();
    for (const auto& layer : _arSubLayers) layer->removeFromSuperlayer();
    _arSubLayers.clear();
}

void CBarChartSpaceView::drawRect(CGRect) {
    // Earlier bars, labels and layers are cleared so redraws do not stack. Grid lines are drawn
    // before the early returns, so they appear even when no bars can be drawn.
    clearPlot();
    if (CGContext* context = UIGraphicsGetCurrentContext()) DrawYAxisAuxiliaryLine(*context);

    const auto delegate = _delegate.lock();
    const auto xview = m_xaxisview();
    const auto yview = m_yaxisview();
    if (!delegate || !xview || !yview || !xview->m_xaxis() || !yview->m_yaxis()) return;
    const auto& yticks = yview->m_arCoordpoint();
    const auto base = ChartYAxisBasePoint();
    if (yticks.empty() || !base) return;
    _ytag = yview->m_yaxis()->m_szTag();

    // The lowest and highest ticks' titles, parsed as numbers, give the value range. Their outer
    // frame edges give the matching point range.
    const auto& bottom = yticks.front();
    const auto& top = yticks.back();
    const double vBottom = Value(bottom->m_szTitle()).doubleValue();
    const double vTop = Value(top->m_szTitle()).doubleValue();
    const double yBottom = CGRectGetMaxY(bottom->m_frame());
    const double yTop = CGRectGetMinY(top->m_frame());

    const uint32_t rows = delegate->BarChartNumberOfRow(_ytag);
    double w = delegate->responds(CBarChartSpaceDelegateOp::BarWidth) ? delegate->BarWidth(_ytag)
                                                                      : kDefaultBarWidth;
    const double s = xview->m_xaxis()->m_nSeqperlength();
    // Shrinks bars to fit a column with 5 points left over. With s 60, w 20 and 3 rows, 60 ≤ 60
    // gives w = 55/3 ≈ 18.33. With s 100, w stays 20.
    if (rows > 0 && s <= w * rows) w = (s - 5) / rows;
    const SAxisCoordRange g = xview->m_xaxis()->m_globalrange();
    // A global range of -2..5 gives 7 columns.
    const int64_t cols = std::llabs(static_cast<int64_t>(g.m_n1)) + std::llabs(g.m_n2);
    if (cols < 1 || rows == 0) return;
    // Points per value unit. Labels 0 and 100 spanning 200 points give k = 2. Equal labels give 0,
    // so every bar is flat.
    const double k = vTop == vBottom ? 0 : (yBottom - yTop) / (vTop - vBottom);
    // Bars rise from the base tick's top edge. A negative value gives a negative height, so the
    // frame reaches below the base.
    const double y0 = CGRectGetMinY(base->m_frame());

    auto weakSelf = std::weak_ptr<CBarChartSpaceView>(
        std::static_pointer_cast<CBarChartSpaceView>(shared_from_this()));
    for (int64_t c = 0; c < cols; ++c) {
        for (uint32_t j = 0; j < rows; ++j) {
            const auto row = static_cast<int32_t>(j);
            const auto col = static_cast<int32_t>(c);
            const Value value = delegate->BarChartValue(_ytag, row, col);
            const auto n = static_cast<double>(value.integerValue());
            // Bars are centred in their column. With s 60, w 18.33 and 3 rows the margin is 2.5,
            // so column 1, row 2 starts at 60 + 36.67 + 2.5 ≈ 99.17.
            const double x = static_cast<double>(c) * s + j * w + (s - rows * w) / 2;
            const double h = k * n;
            auto style = std::make_shared<CBarPlotStyle>();
            delegate->BarPlotStyle(_ytag, *style, row, col);
            auto bar = std::make_shared<CBarView>(CGRectMake(x, y0 - h, w, h), style, row, col);
            _arPlot.push_back(bar);
            const CGRect frame = bar->m_frame();
            // Captures the view weakly so the closure does not keep it alive. Once the view is
            // gone, no label is added.
            auto layer = bar->Draw([weakSelf, frame, value, row, col, style] {
                if (auto self = weakSelf.lock()) self->addLabel(frame, value, row, col, style);
            });
            this->layer()->addSublayer(layer);
            _arSubLayers.push_back(layer);
        }
    }
}

void CBarChartSpaceView::addLabel(CGRect barFrame, const Value& value, int32_t row, int32_t col,
                                  const std::shared_ptr<CPlotStyle>& style) {
    const std::string text = value.stringValue();
    // Standardizing gives a negative-height bar a positive height, so the centring and max-Y below
    // work for bars drawn downward.
    const CGRect f = CGRectStandardize(barFrame);
    const CGFloat h = barFrame.size.height;
    if (style && style->m_plottitlefont()) {
        const auto& font = style->m_plottitlefont();
        const CGSize size = NSStringExtend::stringSizeWithFont(text, font->m_font());
        bool below = h < 0;
        if (h == 0) {
            const auto yview = m_yaxisview();
            const SAxisCoordRange g =
                yview && yview->m_yaxis() ? yview->m_yaxis()->m_globalrange() : SAxisCoordRange{};
            // A zero-height bar puts its label below only when the y axis' whole range is at or
            // below zero.
            below = g.m_n1 < 0 && g.m_n2 == 0;
        }
        const CGFloat left = f.origin.x + (f.size.width - size.width) / 2;
        // Above the bar, the label's bottom sits kLabelGap over the bar top. Below, its top sits
        // kLabelGap under the bar's lower edge.
        const CGFloat labelTop =
            below ? CGRectGetMaxY(f) + kLabelGap : f.origin.y - kLabelGap - size.height;
        addSubview(font->CreateLabel(CGRectMake(left, labelTop, size.width, size.height), text));
        return;
    }
    const auto delegate = _delegate.lock();
    // The delegate's label view is asked for only when the style has no title font, and is given
    // the value's text.
    if (delegate && delegate->responds(CBarChartSpaceDelegateOp::BarPlotTitle)) {
        if (auto view = delegate->BarPlotTitle(_ytag, Value(text), barFrame, row, col))
            addSubview(view);
    }
}

void CBarChartSpaceView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    const auto delegate = _delegate.lock();
    if (!delegate || touches.empty() || !touches.front()) return;
    const CGPoint point = touches.front()->locationInView(this);
    auto weakSelf = std::weak_ptr<UIView>(std::static_pointer_cast<UIView>(shared_from_this()));
    // Iterates a copy so the bar list stays unchanged for this loop even if a delegate call
    // changes _arPlot.
    const auto plots = _arPlot;
    for (const auto& plot : plots) {
        const CGRect frame = CGRectStandardize(plot->m_frame());
        if (!CGRectContainsPoint(frame, point)) continue;
        // Only the first bar containing the point is handled. The popover form wins over the view
        // form, and each returns after one call.
        if (delegate->responds(CBarChartSpaceDelegateOp::BarPlotClickPopover)) {
            delegate->BarPlotClickPopover(
                _ytag,
                [weakSelf, frame](const std::shared_ptr<UIPopoverController>& popover) {
                    auto self = weakSelf.lock();
                    if (self && popover)
                        popover->presentPopoverFromRect(frame, self.get(),
                                                        UIPopoverArrowDirectionAny, true);
                },
                plot->m_nRow(), plot->m_nCol());
            return;
        }
        if (delegate->responds(CBarChartSpaceDelegateOp::BarPlotClickView)) {
            delegate->BarPlotClickView(
                _ytag,
                [weakSelf](const std::shared_ptr<UIView>& view) {
                    auto self = weakSelf.lock();
                    if (self && view) self->addSubview(view);
                },
                plot->m_frame(), plot->m_nRow(), plot->m_nCol());
            return;
        }
    }
}
