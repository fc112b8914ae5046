/*
 * Draws a line chart's plot area on each drawRect. clearPlot first drops everything from the
 * previous draw. Then, for each data row, the data source gives a style and one value per x tick;
 * the values become points scaled from the y axis ticks, and a CLineView draws the polyline. The
 * line hands back each layer it makes, which this view adds and records in _layers. It also
 * reports each point as it is reached, which pointReached turns into a marker (kept in _arPlot for
 * touches) and a value label. The value texts and points travel together in a CQueueDictionary
 * keyed by the text, with the point stored as a two-number array. touchesEnded finds the first
 * marker under the touch and calls the first declared optional delegate operation.
 */
#include "CLineChartSpaceView.h"

#include "CLinePointView.h"
#include "CQueueDictionary.h"
#include "NSStringExtend.h"
#include "UILabel.h"
#include "UIPopoverController.h"
#include "UITouch.h"

namespace {

// Encodes a point as a two-element array so it can be stored in the dictionary; lineChartPointOf
// reads it back.
Value lineChartPointValue(CGPoint p) {
    return Value(Array{Value(static_cast<double>(p.x)), Value(static_cast<double>(p.y))});
}

CGPoint lineChartPointOf(const Value& value) {
    const Array* a = value.array();
    // A missing or short entry reads as the origin instead of failing.
    if (!a || a->size() < 2) return CGPointZero;
    return CGPointMake((*a)[0].doubleValue(), (*a)[1].doubleValue());
}

}  // namespace

CLineChartSpaceView::CLineChartSpaceView(CGRect frame,
                                         std::weak_ptr<CLineChartSpaceDelegate> delegate)
    : CChartSpaceView(frame), _delegate(std::move(delegate)) {
    setBackgroundColor(UIColor::clearColor());
}

CLineChartSpaceView::~CLineChartSpaceView() {
    clearPlot();
}

void CLineChartSpaceView::clearPlot() {
    // Stopping the running animations first lets the lines drop their point blocks, so no
    // point of an earlier draw is reported into this one.
    for (const auto& line : _arLine)
        for (const auto& layer : line->m_arLayer()) layer->removeAllAnimations();
    // _layers holds every layer added during this draw, marker layers included, so all of them
    // leave this view's layer.
    for (const auto& layer : _layers) {
        layer->removeAllAnimations();
        layer->removeFromSuperlayer();
    }
    _layers.clear();
    _arLine.clear();
    _arPlot.clear();
    // Loops over a copy, since each removal changes the live list. This also removes the labels
    // and any views the delegate added.
    const auto subviews = this->subviews();
    for (const auto& view : subviews) view->removeFromSuperview();
}

void CLineChartSpaceView::drawRect(CGRect rect) {
    clearPlot();
    CChartSpaceView::drawRect(rect);

    const auto delegate = _delegate.lock();
    const auto xview = m_xaxisview();
    const auto yview = m_yaxisview();
    if (!delegate || !xview || !yview || !xview->m_xaxis() || !yview->m_yaxis()) return;
    const auto& yticks = yview->m_arCoordpoint();
    if (yticks.empty()) return;
    const std::string xtag = xview->m_xaxis()->m_szTag();
    const auto base = ChartYAxisBasePoint();
    const auto& bottom = yticks.front();
    const auto& top = yticks.back();
    // The top tick's title, read as an integer, is the value at the top of the axis, and k maps
    // values to points. Example: bottom tick at y 250, top at y 50 and title 100 give span 200 and
    // k 2, so a value of 40 lands at y = 200 − 80 = 120.
    const auto vTop = Value(top->m_szTitle()).integerValue();
    const double yBottom = CGRectGetMaxY(bottom->m_frame());
    const double yTop = CGRectGetMinY(top->m_frame());
    const double span = yBottom - yTop;
    // A top value of 0 or less gives no usable scale, so nothing is drawn.
    if (vTop <= 0) return;
    const double k = span / static_cast<double>(vTop);

    const uint32_t rows = delegate->LineChartNumberOfRow(xtag);
    if (rows == 0) return;
    // When the axis does not start at the zero point, every point shifts right by half of
    // m_nSeqperlength.
    const double o =
        xview->m_xaxis()->m_bStartzeropoint() ? 0 : xview->m_xaxis()->m_nSeqperlength() / 2.0;
    const auto& xticks = xview->m_arCoordpoint();
    // The blocks hold a weak reference, so a line still animating does not keep this view alive.
    auto weakSelf = std::weak_ptr<CLineChartSpaceView>(
        std::static_pointer_cast<CLineChartSpaceView>(shared_from_this()));

    for (uint32_t r = 0; r < rows; ++r) {
        const auto row = static_cast<int32_t>(r);
        auto style = std::make_shared<CLinePlotStyle>();
        delegate->LinePlotStyle(xtag, *style, row, -1);
        auto titles = std::make_shared<CQueueDictionary>();
        std::vector<CGPoint> points;
        // A single tick would give a one-point line, so a second point 1 point to the right is
        // added. Its text gets a trailing space so the dictionary keeps it as a key of its own.
        // Here the point sits at the tick's left edge, while below each point sits at its tick's
        // right edge.
        if (xticks.size() == 1) {
            const std::string t = delegate->LineChartValue(xtag, row, 0);
            const auto v = static_cast<double>(Value(t).integerValue());
            const CGPoint p = CGPointMake(o + CGRectGetMinX(xticks[0]->m_frame()), span - k * v);
            const CGPoint q = CGPointMake(p.x + 1, p.y);
            titles->setValue(lineChartPointValue(p), Value(t));
            titles->setValue(lineChartPointValue(q), Value(t + " "));
            points = {p, q};
        } else {
            for (size_t j = 0; j < xticks.size(); ++j) {
                const std::string t = delegate->LineChartValue(xtag, row, static_cast<int32_t>(j));
                const auto v = static_cast<double>(Value(t).integerValue());
                const CGPoint p =
                    CGPointMake(o + CGRectGetMaxX(xticks[j]->m_frame()), span - k * v);
                points.push_back(p);
                // Equal values keep entries of their own.
                titles->setValue(lineChartPointValue(p), Value(t),
                                 [](const Value&) { return false; });
            }
        }
        // Every line of this draw shares the same base point from the y axis.
        auto line = std::make_shared<CLineView>(style, base, std::move(points), row);
        _arLine.push_back(line);
        // The first block takes each layer the line makes. The second is called with the row and
        // the point's column as the line reaches each point.
        line->DrawLine(
            [weakSelf](const std::shared_ptr<CALayer>& layer) {
                if (auto self = weakSelf.lock()) {
                    self->layer()->addSublayer(layer);
                    self->_layers.push_back(layer);
                }
            },
            [weakSelf, titles, style](int32_t a, int32_t b) {
                // titles and style are captured by value, so points reached after drawRect returns
                // still find their data.
                if (auto self = weakSelf.lock()) self->pointReached(*titles, style, a, b);
            });
    }
}

void CLineChartSpaceView::pointReached(const CQueueDictionary& titles,
                                       const std::shared_ptr<CLinePlotStyle>& style, int32_t row,
                                       int32_t col) {
    // Columns beyond the recorded points are ignored.
    if (col < 0 || static_cast<size_t>(col) >= titles.count()) return;
    const auto index = static_cast<size_t>(col);
    const CGPoint p = lineChartPointOf(titles.getValueForIndex(index));
    // A marker is drawn only when the style has a point style. Its frame is the kSide square
    // centred on the point: a point at (100, 80) gives (85, 65, 30, 30).
    if (style->m_style()) {
        const CGFloat half = CLinePointView::kSide / 2;
        auto marker = std::make_shared<CLinePointView>(
            CGRectMake(p.x - half, p.y - half, CLinePointView::kSide, CLinePointView::kSide), style,
            row, col);
        _arPlot.push_back(marker);
        auto layer = marker->Draw();
        this->layer()->addSublayer(layer);
        _layers.push_back(layer);
    }
    if (const auto& font = style->m_plottitlefont()) {
        // The label shows the dictionary key, the value text (with its trailing space in the
        // single-tick case), centred above the point with a kLabelGap gap.
        const std::string title = titles.getKeyForIndex(index).stringValue();
        const CGSize size = NSStringExtend::stringSizeWithFont(title, font->m_font());
        addSubview(font->CreateLabel(CGRectMake(p.x - size.width / 2, p.y - size.height - kLabelGap,
                                                size.width, size.height),
                                     title));
    }
}

void CLineChartSpaceView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    const auto delegate = _delegate.lock();
    const auto yview = m_yaxisview();
    // Only the first touch is looked at.
    if (!delegate || touches.empty() || !touches.front()) return;
    const std::string ytag = yview && yview->m_yaxis() ? yview->m_yaxis()->m_szTag() : "";
    const CGPoint point = touches.front()->locationInView(this);
    auto weakSelf = std::weak_ptr<UIView>(std::static_pointer_cast<UIView>(shared_from_this()));
    // Loops over a copy, so a delegate call that changes _arPlot cannot disturb the loop.
    const auto plots = _arPlot;
    for (const auto& plot : plots) {
        const CGRect f = plot->m_frame();
        if (!CGRectContainsPoint(f, point)) continue;
        if (delegate->responds(CLineChartSpaceDelegateOp::LinePlotClickPopover)) {
            // The popover points at the marker's central half: a frame of (85, 65, 30, 30) gives
            // (92.5, 72.5, 15, 15).
            const CGRect from =
                CGRectMake(f.origin.x + f.size.width / 4, f.origin.y + f.size.height / 4,
                           f.size.width / 2, f.size.height / 2);
            delegate->LinePlotClickPopover(
                ytag,
                [weakSelf, from](const std::shared_ptr<UIPopoverController>& popover) {
                    auto self = weakSelf.lock();
                    if (self && popover)
                        popover->presentPopoverFromRect(from, self.get(),
                                                        UIPopoverArrowDirectionAny, true);
                },
                plot->m_nRow(), plot->m_nCol());
            // Only the first marker hit is reported, and only once.
            return;
        }
        if (delegate->responds(CLineChartSpaceDelegateOp::LinePlotClickView)) {
            delegate->LinePlotClickView(
                ytag,
                [weakSelf](const std::shared_ptr<UIView>& view) {
                    auto self = weakSelf.lock();
                    if (self && view) self->addSubview(view);
                },
                f, plot->m_nRow(), plot->m_nCol());
            return;
        }
    }
}
