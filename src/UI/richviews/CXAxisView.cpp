/*
 * Draws a chart's horizontal axis. CaleXAxis asks the delegate for the titles and turns them into
 * tick rectangles in _arCoordpoint, using the axis' range (m_nGr1, m_nGr2) and its spacing.
 * drawRect then draws the line, the optional tick marks and one label per tick from that list.
 * CaleXAxis must therefore run before a draw for ticks to appear.
 */
#include "CXAxisView.h"

#include <cstdlib>

#include "CGContext.h"
#include "NSStringExtend.h"
#include "UIGraphics.h"
#include "UILabel.h"

CXAxisView::CXAxisView(CGRect frame, std::shared_ptr<CXAxis> axis)
    : UIView(frame), _xaxis(std::move(axis)) {
    setBackgroundColor(UIColor::clearColor());
    setClipsToBounds(false);
}

void CXAxisView::addTick(CGFloat x, CGFloat top, std::string title) {
    CGRect tick = CGRectMake(x, top, 1, 10);
    // A tick on the right edge would stick out: it moves inside by its own width.
    if (CGRectGetMaxX(tick) > CGRectGetMaxX(bounds())) tick.origin.x -= tick.size.width;
    _arCoordpoint.push_back(std::make_shared<CCoordPoint>(tick, std::move(title)));
}

void CXAxisView::CaleXAxis() {
    _arCoordpoint.clear();
    if (!_xaxis) return;
    std::vector<std::string> titles;
    if (auto delegate = _delegate.lock())
        titles = delegate->XAxisViewTitle(_xaxis->m_szTag(), *_xaxis);
    // The extra empty title gives one more tick, with no text.
    if (_xaxis->m_bExtendendtag()) titles.emplace_back();

    const CGRect b = bounds();
    const CGFloat top = _xaxis->m_tagdirection() == 1 ? CGRectGetMinY(b) : CGRectGetMaxY(b) - 10;
    const CGFloat s = _xaxis->m_nSeqperlength();
    const int64_t g1 = _xaxis->m_nGr1();
    const int64_t g2 = _xaxis->m_nGr2();
    const int64_t count = static_cast<int64_t>(titles.size());

    // With the range starting at 0, ticks start at x 0 and not at the bounds' left edge.
    if (g1 == 0 && g2 > 0) {
        for (int64_t i = 0; i < count; ++i)
            addTick(s * static_cast<CGFloat>(i), top, titles[static_cast<size_t>(i)]);
    } else if (g1 < 0 && g2 >= 1) {
        // Example: g1 -2, g2 3 and 7 titles give 2 ticks, then 4 more at 2s to 5s (6 in all); the
        // seventh title is dropped.
        const int64_t below = -g1;
        for (int64_t i = 0; i < below && i < count; ++i)
            addTick(CGRectGetMinX(b) + s * static_cast<CGFloat>(i), top,
                    titles[static_cast<size_t>(i)]);
        for (int64_t i = 0; i <= g2 && i < count - below; ++i)
            addTick(CGRectGetMinX(b) + s * static_cast<CGFloat>(below + i), top,
                    titles[static_cast<size_t>(below + i)]);
    }
}

void CXAxisView::drawRect(CGRect rect) {
    const auto labels = subviews();
    // Labels from the previous draw are removed first, so a redraw does not stack duplicates.
    for (const auto& label : labels) label->removeFromSuperview();
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || !_xaxis) return;

    // The line takes the context's own fill colour (black unless someone set another).
    const CGFloat lineY =
        _xaxis->m_tagdirection() == 1 ? CGRectGetMinY(rect) : CGRectGetMaxY(rect) - 1;
    context->fillRect(CGRectMake(CGRectGetMinX(rect), lineY, rect.size.width, 1));

    const CGFloat shift = _xaxis->m_bStartzeropoint() ? 0 : _xaxis->m_nSeqperlength() / 2;
    const auto& font = _xaxis->m_mainseqfont();
    for (const auto& point : _arCoordpoint) {
        if (_xaxis->m_bShowaxisseqline()) context->fillRect(point->m_frame());
        const CGSize size = NSStringExtend::stringSizeWithFont(point->m_szTitle(), font->m_font());
        // The label is centred on tick plus shift: with spacing 40, a tick at 80 and a label 20
        // wide, left is 80 + 20 - 10 = 90.
        const CGFloat left = CGRectGetMinX(point->m_frame()) + shift - size.width / 2;
        addSubview(
            font->CreateLabel(CGRectMake(left, 10, size.width, size.height), point->m_szTitle()));
    }
}
