/*
 * Draws a chart's vertical axis. CaleYAxis turns the delegate's titles into tick rectangles by the
 * axis' range and spacing. drawRect draws the line, the tick marks and a label beside each tick
 * from that list. Ticks exist only after CaleYAxis has run, and each draw rebuilds the labels.
 */
#include "CYAxisView.h"

#include "CGContext.h"
#include "NSStringExtend.h"
#include "UIGraphics.h"
#include "UILabel.h"

CYAxisView::CYAxisView(CGRect frame, std::shared_ptr<CYAxis> axis)
    : UIView(frame), _yaxis(std::move(axis)) {
    setBackgroundColor(UIColor::clearColor());
}

void CYAxisView::addTick(CGFloat y, CGFloat left, std::string title) {
    CGRect tick = CGRectMake(left, y, 10, 1);
    // A tick on the bottom edge would stick out: it moves inside by its own height.
    if (CGRectGetMaxY(tick) > CGRectGetMaxY(bounds())) tick.origin.y -= tick.size.height;
    _arCoordpoint.push_back(std::make_shared<CCoordPoint>(tick, std::move(title)));
}

void CYAxisView::CaleYAxis() {
    _arCoordpoint.clear();
    if (!_yaxis) return;
    std::vector<std::string> titles;
    if (auto delegate = _delegate.lock())
        titles = delegate->YAxisViewTitle(_yaxis->m_szTag(), *_yaxis);

    const CGRect b = bounds();
    // With tag direction 2 the 10-wide ticks hug the right edge; otherwise they start at x 0.
    const CGFloat left = _yaxis->m_tagdirection() == 2 ? CGRectGetMaxX(b) - 10 : 0;
    const CGFloat s = _yaxis->m_nSeqperlength();
    const int64_t h1 = _yaxis->m_nGr1();
    const int64_t h2 = _yaxis->m_nGr2();
    const int64_t count = static_cast<int64_t>(titles.size());
    const auto title = [&titles](int64_t i) { return titles[static_cast<size_t>(i)]; };

    if (h1 == 0 && h2 > 0) {
        for (int64_t i = 0; i < count; ++i)
            addTick(CGRectGetMaxY(b) - s * static_cast<CGFloat>(i), left, title(i));
    } else if (h1 < 0 && h2 == 0) {
        // Example: 3 titles, spacing 50, minY 0 put title 0 at 100, title 1 at 50 and title 2 at
        // 0.
        for (int64_t i = 0; i < count; ++i)
            addTick(CGRectGetMinY(b) + s * static_cast<CGFloat>(count - 1 - i), left, title(i));
    } else if (h1 < 0 && h2 >= 1) {
        // At most |h1| + h2 + 1 ticks, starting at the bottom.
        for (int64_t k = 0; k <= -h1 + h2 && k < count; ++k)
            addTick(CGRectGetMaxY(b) - s * static_cast<CGFloat>(k), left, title(k));
    }
}

void CYAxisView::drawRect(CGRect rect) {
    const auto labels = subviews();
    // Old labels are dropped so that each draw leaves exactly one label per tick.
    for (const auto& label : labels) label->removeFromSuperview();
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || !_yaxis) return;

    const bool right = _yaxis->m_tagdirection() == 2;
    // The line takes the context's own fill colour (black unless someone set another).
    if (_yaxis->m_bShowaxisline())
        context->fillRect(CGRectMake(right ? CGRectGetMaxX(rect) - 1 : 0, CGRectGetMinY(rect), 1,
                                     rect.size.height));

    const auto& font = _yaxis->m_mainseqfont();
    for (const auto& point : _arCoordpoint) {
        if (_yaxis->m_bShowaxisseqline()) context->fillRect(point->m_frame());
        const CGSize size = NSStringExtend::stringSizeWithFont(point->m_szTitle(), font->m_font());
        // On the right the label ends 10 points before the edge, so it sits just left of the tick.
        const CGFloat x = right ? CGRectGetMaxX(rect) - (size.width + 10) : 10;
        // The label is centred vertically on the tick's lower edge.
        const CGFloat top = CGRectGetMaxY(point->m_frame()) - size.height / 2;
        addSubview(
            font->CreateLabel(CGRectMake(x, top, size.width, size.height), point->m_szTitle()));
    }
}
